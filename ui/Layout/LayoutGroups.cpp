/*
 * Sizes and places rectangles for UI layout: groups arrange their children in a row, a column or a
 * grid, a layout element carries explicit sizes, and two fitters resize their own rectangle. The
 * horizontal size step gathers the children into m_RectChildren, and the later steps for both axes
 * work from that same list. Placing reads the totals that the size step stored for its axis, so
 * sizes come before placing, and width before height: a flexible grid counts its rows from the
 * final width. Most property setters store a changed value and ask LayoutRootRebuilder for a new
 * layout, while AspectRatioFitter resizes its rectangle at once.
 */
#include "ui/Layout/LayoutGroups.h"

#include <algorithm>
#include <cmath>

#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "ui/Core/Graphic.h"

namespace ZeruzUI
{
namespace
{
float LayoutClamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Axis 0 means x, width and left to right throughout this code; any other value is treated as y,
// height and top to bottom.
float LayoutAxisOf(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
RectTransform::Axis AsAxis(int32_t axis) { return axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical; }
}  // namespace

// --- layout group --------------------------------------------------------------------------------------

void LayoutGroup::Ctor()
{
    // A padding object that is already there is kept; one is created only when the field is empty,
    // because PaddingSum and PaddingStart read through it without a check.
    if (m_Padding.Get() == nullptr)
        m_Padding = rt::New<RectOffset>();
    m_ChildAlignment = 0;
    // The list is created once here and then cleared and refilled by each horizontal size step, so
    // the steps that follow can use it without a null check.
    m_RectChildren = rt::New<List<Ref<RectTransform>>>();
}

// Compares by content as well as by identity. If the new object holds the same four offsets, the
// group keeps its old object, so later changes to the one passed in do not reach this group.
void LayoutGroup::set_padding(Ref<RectOffset> value)
{
    RectOffset* a = m_Padding.Get();
    RectOffset* b = value.Get();
    if (a == b)
        return;
    if (a != nullptr && b != nullptr && a->get_left() == b->get_left() && a->get_right() == b->get_right() && a->get_top() == b->get_top() &&
        a->get_bottom() == b->get_bottom())
        return;
    m_Padding = value;
    SetDirty();
}

void LayoutGroup::set_childAlignment(TextAnchor value)
{
    if (m_ChildAlignment == static_cast<int32_t>(value))
        return;
    m_ChildAlignment = static_cast<int32_t>(value);
    SetDirty();
}

// Looks the component up on first use and caches it; a cached reference that has become null is
// looked up again.
Ref<RectTransform> LayoutGroup::get_rectTransform()
{
    if (m_Rect.IsNull())
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// Rebuilds the list of children to lay out. Derived groups call this before they total anything,
// and the vertical steps reuse the list without gathering again. A child is left out if it is no
// RectTransform, is inactive in the hierarchy, or is excluded by its ignore flags.
void LayoutGroup::CalculateHorizontalSizes()
{
    m_RectChildren->Clear();
    // One pooled list serves every child in the loop and goes back to the pool after the last one,
    // which saves an allocation per child.
    Ref<ComponentScratch> components = SharedListPool<Ref<Component>>::Get();
    Ref<RectTransform> rect = get_rectTransform();
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = Ref<RectTransform>(ObjectAs<RectTransform, Transform>(rect->GetChild(i).Get()));
        if (child.IsNull() || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        child->GetComponents<Component>(components.Get());
        // A child without any ILayoutIgnoreFlag is laid out. With flags, a single one that does
        // not ask to be ignored is enough: flags answering true and false give laidOut = true, and
        // the search stops there. The child is skipped only if all its flags say ignore.
        bool ignoreFlags = false, laidOut = false;
        for (int32_t c = 0; c < components->get_Count() && !laidOut; ++c)
            if (auto* flag = ComponentAs<ILayoutIgnoreFlag>(components->get_Item(c).Get()))
            {
                ignoreFlags = true;
                laidOut = !flag->get_ignoreLayout();
            }
        if (!ignoreFlags || laidOut)
            m_RectChildren->Add(child);
    }
    SharedListPool<Ref<Component>>::Release(components);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    (axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y) = totalMin;
    (axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y) = totalPreferred;
    (axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y) = totalFlexible;
}

// Both edges of the axis together: left plus right for axis 0, top plus bottom otherwise. The
// offsets are integers and are converted here, so that callers work in float.
float LayoutGroup::PaddingSum(int32_t axis)
{
    return static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
}

float LayoutGroup::PaddingStart(int32_t axis) { return static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()); }

// Turns the alignment number, read as a 3 by 3 table in row order, into 0, 0.5 or 1 along the
// axis. For 7, the horizontal part is 7 % 3 = 1, giving 0.5 (centre), and the vertical part is 7 /
// 3 = 2, giving 1 (bottom).
float LayoutGroup::GetAlignmentOnAxis(int32_t axis)
{
    return axis == 0 ? static_cast<float>(m_ChildAlignment % 3) * 0.5f : static_cast<float>(m_ChildAlignment / 3) * 0.5f;
}

// Distance from the left or top edge at which content of the given size starts. The caller leaves
// the padding out, as it is added here. With 200 available, content of 100, padding of 10 on each
// side and alignment 0.5, the result is 10 + (200 - 120) * 0.5 = 50. If the content is larger than
// the space, the difference is negative and any alignment other than 0 moves the start back past
// the padding.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float required = requiredSpaceWithoutPadding + PaddingSum(axis);
    const float available = LayoutAxisOf(get_rectTransform()->get_rect().get_size(), axis);
    return PaddingStart(axis) + (available - required) * GetAlignmentOnAxis(axis);
}

// Places a child the group does not size: its current sizeDelta is passed on as the size, so only
// the position is meant to change.
void LayoutGroup::SetChildAlongAxis(Ref<RectTransform> rect, int32_t axis, float pos)
{
    if (rect.IsNull())
        return;
    SetChildAlongAxis(rect, axis, pos, LayoutAxisOf(rect->get_sizeDelta(), axis));
}

void LayoutGroup::SetChildAlongAxis(Ref<RectTransform> rect, int32_t axis, float pos, float size)
{
    if (rect.IsNull())
        return;
    // The position is an inset from the left or top edge, so a larger value on the vertical axis
    // means further down.
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// Looks at the direct parent alone: the group counts as root if there is no parent or if no
// component on it is an ILayoutGroupDriver. A group further up the hierarchy does not change the
// answer.
bool LayoutGroup::IsRootLayoutGroup()
{
    Ref<Transform> parent = Component::get_transform()->get_parent();
    if (parent.IsNull())
        return true;
    Ref<ComponentScratch> components = SharedListPool<Ref<Component>>::Get();
    parent->GetComponents<Component>(components.Get());
    bool found = false;
    for (int32_t i = 0; i < components->get_Count() && !found; ++i)
        found = ComponentAs<ILayoutGroupDriver>(components->get_Item(i).Get()) != nullptr;
    SharedListPool<Ref<Component>>::Release(components);
    return !found;
}

// Yields once and marks the rectangle when resumed. The reference is taken by value, so the
// coroutine holds its own copy across the wait.
rt::Coroutine LayoutGroup::DelayedSetDirty(Ref<RectTransform> rect)
{
    co_yield nullptr;
    LayoutRootRebuilder::MarkLayoutRootDirty(rect);
}

void LayoutGroup::SetDirty()
{
    // An inactive group asks for nothing here; OnEnable marks it when it comes back.
    if (!IsActive())
        return;
    if (!CanvasRebuildRegistry::IsRebuildingLayout())
        LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform());
    else
    {
        // The registry is in the middle of its layout phase, so the request is put off through a
        // coroutine instead of being queued while that phase runs.
        Ref<System::Collections::IEnumerator> routine = DelayedSetDirty(get_rectTransform());
        StartCoroutine(routine.Get());
    }
}

void LayoutGroup::OnEnable()
{
    UIComponentBase::OnEnable();
    SetDirty();
}

void LayoutGroup::OnDisable()
{
    // Marks directly instead of through SetDirty, so neither the activity test nor the delay
    // applies and the rest of the layout can close the gap this group leaves.
    LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform());
    UIComponentBase::OnDisable();
}

// A group whose direct parent is also a layout group does not react to its own size change, since
// that parent sets the size as part of its layout; reacting would ask for another layout after
// each placing.
void LayoutGroup::OnRectTransformDimensionsChange()
{
    UIComponentBase::OnRectTransformDimensionsChange();
    if (IsRootLayoutGroup())
        SetDirty();
}

// Padding and alignment are the stored settings. The cached rectangle, the totals and the child
// list are marked as not serialized because the size steps and get_rectTransform produce them
// again at run time.
void LayoutGroup::rt_Describe(rt::ClassBuilder<LayoutGroup>& b)
{
    b.Implements<ILayoutSizeSource>()
        .Implements<ILayoutGroupDriver>()
        .Field("m_Padding", &LayoutGroup::m_Padding, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ChildAlignment", &LayoutGroup::m_ChildAlignment, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Rect", &LayoutGroup::m_Rect, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_TotalMinSize", &LayoutGroup::m_TotalMinSize, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_TotalPreferredSize", &LayoutGroup::m_TotalPreferredSize, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_TotalFlexibleSize", &LayoutGroup::m_TotalFlexibleSize, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_RectChildren", &LayoutGroup::m_RectChildren, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&LayoutGroup::Ctor>()
        .Method<&LayoutGroup::OnTransformChildrenChanged>("OnTransformChildrenChanged");
}

// --- horizontal and vertical groups ----------------------------------------------------------------------

void AxisLayoutGroup::Ctor()
{
    // The base step comes first because it creates the padding and the child list that the size
    // steps need.
    LayoutGroup::Ctor();
    m_Spacing = 0;
    m_ChildForceExpandWidth = m_ChildForceExpandHeight = true;
    m_ChildControlWidth = m_ChildControlHeight = true;
}

// Generates setters that return early on an equal value, so assigning the same setting repeatedly
// does not trigger a new layout. Each real change goes through SetDirty.
#define ZERUZ_AXIS_GROUP_SETTER(name, type, field)                                                                                                    \
    void AxisLayoutGroup::set_##name(type value)                                                                                                       \
    {                                                                                                                                                  \
        if (field == value)                                                                                                                            \
            return;                                                                                                                                    \
        field = value;                                                                                                                                 \
        SetDirty();                                                                                                                                    \
    }
ZERUZ_AXIS_GROUP_SETTER(spacing, float, m_Spacing)
ZERUZ_AXIS_GROUP_SETTER(childForceExpandWidth, bool, m_ChildForceExpandWidth)
ZERUZ_AXIS_GROUP_SETTER(childForceExpandHeight, bool, m_ChildForceExpandHeight)
ZERUZ_AXIS_GROUP_SETTER(childControlWidth, bool, m_ChildControlWidth)
ZERUZ_AXIS_GROUP_SETTER(childControlHeight, bool, m_ChildControlHeight)
#undef ZERUZ_AXIS_GROUP_SETTER

void AxisLayoutGroup::GetChildSizes(Ref<RectTransform> child, int32_t axis, bool controlSize, bool forceExpand, float* min, float* preferred,
                                    float* flexible)
{
    // Reports the three sizes of one child. If the group controls the size, they come from the
    // child's layout components; otherwise the current sizeDelta serves as both minimum and
    // preferred size and the child does not stretch by itself. CalcAlongAxis and
    // SetChildrenAlongAxis both use this with the same flags, which keeps the totals and the
    // placed sizes in agreement.
    if (controlSize)
    {
        LayoutQueries::GetSizes(child, axis, min, preferred, flexible);
    }
    else
    {
        *min = *preferred = LayoutAxisOf(child->get_sizeDelta(), axis);
        *flexible = 0;
    }
    // Forced expansion raises the flexible weight to at least 1: a child with 0 now takes a share,
    // while a child with 2 keeps its larger one. This applies to children of uncontrolled size
    // too, where the share widens the slot and not the child.
    if (forceExpand)
        *flexible = std::fmax(*flexible, 1.0f);
}

// Totals the children's sizes for one axis and stores them for SetChildrenAlongAxis and for the
// layout above this group. Along the group's direction sizes add up; across it the largest child
// decides.
void AxisLayoutGroup::CalcAlongAxis(int32_t axis, bool vertical)
{
    const float padding = PaddingSum(axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    // True when the axis runs across the group's direction: a vertical group on axis 0 gives true
    // ^ false = true, and on axis 1 true ^ true = false.
    const bool alongOtherAxis = vertical ^ (axis == 1);
    const int32_t count = m_RectChildren->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        float min, preferred, flexible;
        GetChildSizes(m_RectChildren->get_Item(i), axis, controlSize, forceExpand, &min, &preferred, &flexible);
        if (alongOtherAxis)
        {
            // The totals start at the padding, so a group without children still reports its
            // padding as its size.
            totalMin = std::fmax(min + padding, totalMin);
            totalPreferred = std::fmax(preferred + padding, totalPreferred);
            totalFlexible = std::fmax(flexible, totalFlexible);
        }
        else
        {
            // Each child brings one spacing with it and the surplus one is taken off after the
            // loop. With padding 10, spacing 5 and minimums of 20 and 30, the sum is 10 + 25 + 35
            // - 5 = 65.
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // The count is tested because an empty group has added no spacing, and subtracting one would
    // take it below its padding.
    if (!alongOtherAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps the preferred total at or above the minimum total, which SetChildrenAlongAxis relies
    // on when it interpolates between the two.
    totalPreferred = std::fmax(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Gives each child its position, and its size if controlled, on one axis. CalcAlongAxis must have
// run for this axis since the last change to the children, because the totals read here are the
// ones it stored.
void AxisLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool vertical)
{
    // The full size, padding included. The stored totals include padding as well, so the two can
    // be compared directly.
    const float size = LayoutAxisOf(get_rectTransform()->get_rect().get_size(), axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const float alignment = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = vertical ^ (axis == 1);
    const int32_t count = m_RectChildren->get_Count();
    if (alongOtherAxis)
    {
        // Across the direction each child is fitted by itself and does not affect its neighbours.
        const float innerSize = size - PaddingSum(axis);
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RectTransform> child = m_RectChildren->get_Item(i);
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, &min, &preferred, &flexible);
            // A child with any flexible weight may grow to fill the inner size; one without stops
            // at its preferred size. With an inner size of 100, minimum 20 and preferred 60, a
            // rigid child gets 60 and a flexible one 100. The minimum is tested first, so it holds
            // even when the group is too small.
            const float upper = flexible > 0 ? size : preferred;
            const float required = innerSize < min ? min : (innerSize > upper ? upper : innerSize);
            const float start = GetStartOffset(axis, required);
            if (controlSize)
                SetChildAlongAxis(child, axis, start, required);
            else
                SetChildAlongAxis(child, axis, start + (required - LayoutAxisOf(child->get_sizeDelta(), axis)) * alignment);
        }
        return;
    }
    float pos = PaddingStart(axis);
    // Alignment matters only if there is spare room and no child to absorb it. In the other cases
    // the children fill the space or run past its end, and they start at the padding. The padding
    // is subtracted from the total because GetStartOffset adds it again.
    if (GetTotalFlexibleSize(axis) == 0 && GetTotalPreferredSize(axis) < size)
        pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - PaddingSum(axis));
    const float totalMin = GetTotalMinSize(axis), totalPreferred = GetTotalPreferredSize(axis), totalFlexible = GetTotalFlexibleSize(axis);
    // How far the group lies between its minimum and preferred totals. With totals of 100 and 200
    // and a size of 150 this is 0.5, so a child with minimum 40 and preferred 100 gets 70. Equal
    // totals are handled apart to avoid dividing by zero.
    const float interpolation = totalMin == totalPreferred ? 0.0f : LayoutClamp01((size - totalMin) / (totalPreferred - totalMin));
    // Space handed out per unit of flexible weight once all preferred sizes are met. A size of 300
    // with a preferred total of 200 and a flexible total of 2 gives 50, so a child of weight 1
    // grows by 50.
    const float multiplier = size > totalPreferred && totalFlexible > 0 ? (size - totalPreferred) / totalFlexible : 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = m_RectChildren->get_Item(i);
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, &min, &preferred, &flexible);
        const float childSize = min + (preferred - min) * interpolation + flexible * multiplier;
        if (controlSize)
            SetChildAlongAxis(child, axis, pos, childSize);
        else
            SetChildAlongAxis(child, axis, pos + (childSize - LayoutAxisOf(child->get_sizeDelta(), axis)) * alignment);
        // Advances by the slot and not by the child's own size, so children of uncontrolled size
        // still keep to the computed slots.
        pos += childSize + m_Spacing;
    }
}

void AxisLayoutGroup::rt_Describe(rt::ClassBuilder<AxisLayoutGroup>& b)
{
    b.Field("m_Spacing", &AxisLayoutGroup::m_Spacing, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ChildForceExpandWidth", &AxisLayoutGroup::m_ChildForceExpandWidth, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ChildForceExpandHeight", &AxisLayoutGroup::m_ChildForceExpandHeight, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ChildControlWidth", &AxisLayoutGroup::m_ChildControlWidth, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ChildControlHeight", &AxisLayoutGroup::m_ChildControlHeight, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Ctor<&AxisLayoutGroup::Ctor>();
}

// The row and column groups add no fields of their own and share the constructor step of
// AxisLayoutGroup; what tells them apart is the vertical flag passed to the two axis methods.
void HorizontalLayoutGroup::rt_Describe(rt::ClassBuilder<HorizontalLayoutGroup>& b) { b.Ctor<&AxisLayoutGroup::Ctor>(); }
void VerticalLayoutGroup::rt_Describe(rt::ClassBuilder<VerticalLayoutGroup>& b) { b.Ctor<&AxisLayoutGroup::Ctor>(); }

// --- grid ---------------------------------------------------------------------------------------------------

void GridLayoutGroup::Ctor()
{
    LayoutGroup::Ctor();
    m_StartCorner = static_cast<int32_t>(Corner::UpperLeft);
    m_StartAxis = static_cast<int32_t>(Axis::Horizontal);
    m_CellSize = Vector2(100, 100);
    m_Spacing = Vector2(0, 0);
    m_Constraint = static_cast<int32_t>(Constraint::Flexible);
    m_ConstraintCount = 2;
}

// The stored argument is the value in the form the field holds, and it is used for the comparison
// too. Setting a constraint count of 0 on a field that holds 1 therefore compares 1 with 1 and
// changes nothing.
#define ZERUZ_GRID_SETTER(name, type, field, stored)                                                                                                  \
    void GridLayoutGroup::set_##name(type value)                                                                                                       \
    {                                                                                                                                                  \
        if (field == stored)                                                                                                                           \
            return;                                                                                                                                    \
        field = stored;                                                                                                                                \
        SetDirty();                                                                                                                                    \
    }
ZERUZ_GRID_SETTER(startCorner, Corner, m_StartCorner, static_cast<int32_t>(value))
ZERUZ_GRID_SETTER(startAxis, Axis, m_StartAxis, static_cast<int32_t>(value))
ZERUZ_GRID_SETTER(constraint, Constraint, m_Constraint, static_cast<int32_t>(value))
ZERUZ_GRID_SETTER(constraintCount, int32_t, m_ConstraintCount, (value < 1 ? 1 : value))
#undef ZERUZ_GRID_SETTER

void GridLayoutGroup::set_cellSize(Vector2 value)
{
    // Compared by component and exactly, so even a tiny difference counts as a change.
    if (m_CellSize.x == value.x && m_CellSize.y == value.y)
        return;
    m_CellSize = value;
    SetDirty();
}

void GridLayoutGroup::set_spacing(Vector2 value)
{
    if (m_Spacing.x == value.x && m_Spacing.y == value.y)
        return;
    m_Spacing = value;
    SetDirty();
}

namespace
{
// The setter keeps the count at 1 or more, but a stored scene can hold any
// value; below 1 there would be no cell per line to divide the children by.
int32_t UsableCount(int32_t count) { return count < 1 ? 1 : count; }

// Lines needed for the children at count per line, rounded up: 7 children at 3 per line give 3.
// The small deduction keeps a rounding error just above a whole number from adding an empty line;
// 6 at 3 becomes ceil(1.999) = 2. No children give 0. The count must be 1 or more, which
// UsableCount ensures.
int32_t CellsFor(int32_t children, int32_t count)
{
    return static_cast<int32_t>(std::ceil(static_cast<float>(children) / static_cast<float>(count) - 0.001f));
}

// How many cells fit along an axis; cells that take no room fit without
// limit (no division by zero).
int32_t CellsThatFit(float space, float padding, float spacing, float cell)
{
    // The largest int32_t stands for "no limit", so dividing any child count by it and rounding up
    // gives a single line.
    if (cell + spacing <= 0)
        return 2147483647;
    // One spacing is added to the space because n cells have only n - 1 gaps. With space 340,
    // padding 20, spacing 10 and cells of 100, 330.001 / 110 gives 3 cells; with space 320 it
    // gives 2. At least one cell is reported even if the space is too small for it.
    return static_cast<int32_t>(std::fmax(1.0f, std::floor((space - padding + spacing + 0.001f) / (cell + spacing))));
}
}  // namespace

void GridLayoutGroup::CalculateHorizontalSizes()
{
    // Must come first: it refills the child list whose count is used just below.
    LayoutGroup::CalculateHorizontalSizes();
    const int32_t n = m_RectChildren->get_Count();
    int32_t minColumns, preferredColumns;
    if (m_Constraint == static_cast<int32_t>(Constraint::FixedColumnCount))
        minColumns = preferredColumns = UsableCount(m_ConstraintCount);
    else if (m_Constraint == static_cast<int32_t>(Constraint::FixedRowCount))
        minColumns = preferredColumns = CellsFor(n, UsableCount(m_ConstraintCount));
    else
    {
        // Without a constraint the grid can shrink to one column and prefers a roughly square
        // shape: 10 children give ceil(3.16) = 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float padding = PaddingSum(0);
    // Every column is counted with a spacing and the last one is removed. Three columns of 100
    // with spacing 10 and padding 20 come to 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * static_cast<float>(minColumns) - m_Spacing.x,
                          padding + (m_CellSize.x + m_Spacing.x) * static_cast<float>(preferredColumns) - m_Spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateVerticalSizes()
{
    // Uses the list from the horizontal step. In the flexible case the rectangle's current width
    // is read as well, so the horizontal placing has to be finished by now or the rows are counted
    // for an old width.
    const int32_t n = m_RectChildren->get_Count();
    int32_t rows;
    if (m_Constraint == static_cast<int32_t>(Constraint::FixedColumnCount))
        rows = CellsFor(n, UsableCount(m_ConstraintCount));
    else if (m_Constraint == static_cast<int32_t>(Constraint::FixedRowCount))
        rows = UsableCount(m_ConstraintCount);
    else
    {
        // The same count the positions use, so that zero-wide cells, all
        // on one row, are measured as one row.
        const int32_t fit = CellsThatFit(get_rectTransform()->get_rect().get_width(), PaddingSum(0), m_Spacing.x, m_CellSize.x);
        rows = static_cast<int32_t>(std::ceil(static_cast<float>(n) / static_cast<float>(fit)));
    }
    const float height = PaddingSum(1) + (m_CellSize.y + m_Spacing.y) * static_cast<float>(rows) - m_Spacing.y;
    // Minimum and preferred height are equal, because the number of rows is already settled and
    // the cells do not stretch.
    SetLayoutInputForAxis(height, height, -1, 1);
}

// Called once per axis, axis 0 first. The first call only sets anchors and size; the second
// positions the cells on both axes, since the columns and rows depend on each other and need the
// final width and height.
void GridLayoutGroup::SetCellsAlongAxis(int32_t axis)
{
    const int32_t n = m_RectChildren->get_Count();
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<RectTransform> child = m_RectChildren->get_Item(i);
            // Both anchors go to the parent's top left corner. With the anchors together,
            // sizeDelta is the actual size of the rectangle, so the cell size can be assigned
            // directly.
            child->set_anchorMin(Vector2(0, 1));
            child->set_anchorMax(Vector2(0, 1));
            child->set_sizeDelta(m_CellSize);
        }
        return;
    }
    const Vector2 size = get_rectTransform()->get_rect().get_size();
    int32_t cellsX, cellsY;
    if (m_Constraint == static_cast<int32_t>(Constraint::FixedColumnCount))
    {
        // One count is fixed by the setting and the other follows from the number of children; the
        // rectangle's size plays no part.
        cellsX = UsableCount(m_ConstraintCount);
        cellsY = CellsFor(n, UsableCount(m_ConstraintCount));
    }
    else if (m_Constraint == static_cast<int32_t>(Constraint::FixedRowCount))
    {
        cellsY = UsableCount(m_ConstraintCount);
        cellsX = CellsFor(n, UsableCount(m_ConstraintCount));
    }
    else
    {
        cellsX = CellsThatFit(size.x, PaddingSum(0), m_Spacing.x, m_CellSize.x);
        cellsY = CellsThatFit(size.y, PaddingSum(1), m_Spacing.y, m_CellSize.y);
    }
    // The corner number holds two choices: odd values start at the right, values of 2 and more
    // start at the bottom. The value 3 therefore mirrors both columns and rows.
    const int32_t cornerX = m_StartCorner % 2;
    const bool flipY = m_StartCorner >= 2;
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
    const bool horizontal = m_StartAxis == static_cast<int32_t>(Axis::Horizontal);
    // A fixed count far above the children leaves no cell per line: one at
    // least keeps the lines counted and the positions defined.
    const int32_t cellsPerMainAxis = std::max(horizontal ? cellsX : cellsY, 1);
    const int32_t lines = static_cast<int32_t>(std::ceil(static_cast<float>(n) / static_cast<float>(cellsPerMainAxis)));
    int32_t usedColumns, usedRows;
    if (horizontal)
    {
        // Limits the counts to cells that are really occupied, so that alignment works on the
        // visible block: if 10 columns fit but there are 4 children, 4 columns are used. The upper
        // limit is tested last, so a grid without children gets 0 here and the placing loop does
        // not run.
        usedColumns = clamp(cellsX, 1, n);
        usedRows = clamp(cellsY, 1, lines);
    }
    else
    {
        usedRows = clamp(cellsY, 1, n);
        usedColumns = clamp(cellsX, 1, lines);
    }
    // Size of the occupied block without padding, which GetStartOffset adds. Three columns of 100
    // with spacing 10 need 300 + 20 = 320.
    const Vector2 required(static_cast<float>(usedColumns) * m_CellSize.x + static_cast<float>(usedColumns - 1) * m_Spacing.x,
                           static_cast<float>(usedRows) * m_CellSize.y + static_cast<float>(usedRows - 1) * m_Spacing.y);
    const Vector2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t column, row;
        // Splits the child's index into a line and a place in that line. With 3 cells per line,
        // child 5 lands in column 2, row 1 when filling rows first, and in column 1, row 2 when
        // filling columns first.
        if (horizontal)
        {
            column = i % cellsPerMainAxis;
            row = i / cellsPerMainAxis;
        }
        else
        {
            column = i / cellsPerMainAxis;
            row = i % cellsPerMainAxis;
        }
        // Mirrors inside the used block, not the whole rectangle: with 3 used columns, column 0
        // becomes 2. A last line that is not full thus begins at the starting corner's side.
        if (cornerX == 1)
            column = usedColumns - 1 - column;
        if (flipY)
            row = usedRows - 1 - row;
        Ref<RectTransform> child = m_RectChildren->get_Item(i);
        SetChildAlongAxis(child, 0, start.x + (m_CellSize.x + m_Spacing.x) * static_cast<float>(column), m_CellSize.x);
        SetChildAlongAxis(child, 1, start.y + (m_CellSize.y + m_Spacing.y) * static_cast<float>(row), m_CellSize.y);
    }
}

void GridLayoutGroup::rt_Describe(rt::ClassBuilder<GridLayoutGroup>& b)
{
    b.Field("m_StartCorner", &GridLayoutGroup::m_StartCorner, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_StartAxis", &GridLayoutGroup::m_StartAxis, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_CellSize", &GridLayoutGroup::m_CellSize, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Spacing", &GridLayoutGroup::m_Spacing, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Constraint", &GridLayoutGroup::m_Constraint, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_ConstraintCount", &GridLayoutGroup::m_ConstraintCount, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Ctor<&GridLayoutGroup::Ctor>();
}

// --- layout element --------------------------------------------------------------------------------------------

void LayoutElement::Ctor()
{
    m_IgnoreLayout = false;
    // All six sizes start at -1, below any real size, so that a 0 entered on purpose can be told
    // apart from the initial state.
    m_MinWidth = m_MinHeight = m_PreferredWidth = m_PreferredHeight = m_FlexibleWidth = m_FlexibleHeight = -1;
    m_LayoutPriority = 1;
}

// Generates setters that skip equal values and otherwise request a layout. The ignore flag goes
// the same way, because the parent group reads it only while it gathers its children.
#define ZERUZ_ELEMENT_SETTER(name, type, field)                                                                                                        \
    void LayoutElement::set_##name(type value)                                                                                                         \
    {                                                                                                                                                  \
        if (field == value)                                                                                                                            \
            return;                                                                                                                                    \
        field = value;                                                                                                                                 \
        SetDirty();                                                                                                                                    \
    }
ZERUZ_ELEMENT_SETTER(ignoreLayout, bool, m_IgnoreLayout)
ZERUZ_ELEMENT_SETTER(minWidth, float, m_MinWidth)
ZERUZ_ELEMENT_SETTER(minHeight, float, m_MinHeight)
ZERUZ_ELEMENT_SETTER(preferredWidth, float, m_PreferredWidth)
ZERUZ_ELEMENT_SETTER(preferredHeight, float, m_PreferredHeight)
ZERUZ_ELEMENT_SETTER(flexibleWidth, float, m_FlexibleWidth)
ZERUZ_ELEMENT_SETTER(flexibleHeight, float, m_FlexibleHeight)
ZERUZ_ELEMENT_SETTER(layoutPriority, int32_t, m_LayoutPriority)
#undef ZERUZ_ELEMENT_SETTER

void LayoutElement::SetDirty()
{
    if (!IsActive())
        return;
    // The rectangle is cast from the transform on each call instead of being cached, and the mark
    // is made at once, without the delay LayoutGroup uses during the layout phase.
    LayoutRootRebuilder::MarkLayoutRootDirty(Ref<RectTransform>(dynamic_cast<RectTransform*>(Component::get_transform().Get())));
}

void LayoutElement::OnEnable()
{
    // The base class goes first, and then the layout is requested so that the sizes held here take
    // effect.
    UIComponentBase::OnEnable();
    SetDirty();
}

void LayoutElement::OnDisable()
{
    SetDirty();
    UIComponentBase::OnDisable();
}

void LayoutElement::rt_Describe(rt::ClassBuilder<LayoutElement>& b)
{
    b.Implements<ILayoutSizeSource>()
        .Implements<ILayoutIgnoreFlag>()
        .Field("m_IgnoreLayout", &LayoutElement::m_IgnoreLayout, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MinWidth", &LayoutElement::m_MinWidth, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MinHeight", &LayoutElement::m_MinHeight, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_PreferredWidth", &LayoutElement::m_PreferredWidth, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_PreferredHeight", &LayoutElement::m_PreferredHeight, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FlexibleWidth", &LayoutElement::m_FlexibleWidth, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FlexibleHeight", &LayoutElement::m_FlexibleHeight, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_LayoutPriority", &LayoutElement::m_LayoutPriority, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Ctor<&LayoutElement::Ctor>();
}

// --- fitters -------------------------------------------------------------------------------------------------------

void AspectRatioFitter::Ctor()
{
    // With the mode Off, UpdateRect falls through to its default case and leaves the rectangle
    // alone. The ratio is width divided by height, so 1 is a square.
    m_AspectMode = static_cast<int32_t>(AspectFitMode::Off);
    m_AspectRatio = 1;
}

void AspectRatioFitter::set_aspectMode(AspectFitMode value)
{
    if (m_AspectMode == static_cast<int32_t>(value))
        return;
    m_AspectMode = static_cast<int32_t>(value);
    // Applied at once instead of through a layout request, so the rectangle has its new size when
    // the setter returns, provided the component is active.
    UpdateRect();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (m_AspectRatio == value)
        return;
    m_AspectRatio = value;
    UpdateRect();
}

Ref<RectTransform> AspectRatioFitter::get_rectTransform()
{
    if (m_Rect.IsNull())
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// Returns zero size if there is no parent, if the parent is not a RectTransform, or if its engine
// object no longer exists.
Vector2 AspectRatioFitter::ParentSize()
{
    auto* parent = dynamic_cast<RectTransform*>(get_rectTransform()->get_parent().Get());
    if (parent == nullptr || parent->ScriptingEqualsNull())
        return Vector2(0, 0);
    return parent->get_rect().get_size();
}

// Converts a wanted size into a sizeDelta, which is measured relative to the span between the
// anchors. With a parent of 400, anchors at 0 and 1 and a wanted size of 300, the result is 300 -
// 400 = -100. It reads the current anchors, so they must be set before the call.
float AspectRatioFitter::SizeDeltaFor(float size, int32_t axis)
{
    Ref<RectTransform> rect = get_rectTransform();
    return size - LayoutAxisOf(ParentSize(), axis) * (LayoutAxisOf(rect->get_anchorMax(), axis) - LayoutAxisOf(rect->get_anchorMin(), axis));
}

void AspectRatioFitter::UpdateRect()
{
    if (!IsActive())
        return;
    Ref<RectTransform> rect = get_rectTransform();
    const float r = m_AspectRatio;
    switch (static_cast<AspectFitMode>(m_AspectMode))
    {
        // One side is taken as given and the other follows: at ratio 2, a width of 200 yields a
        // height of 100, and a height of 100 yields a width of 200.
        case AspectFitMode::HeightFromWidth: rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().get_width() / r); break;
        case AspectFitMode::WidthFromHeight: rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().get_height() * r); break;
        case AspectFitMode::FitInsideParent:
        case AspectFitMode::CoverParent:
        {
            // Stretches the anchors over the whole parent first. A sizeDelta of 0 then means the
            // parent's full size on that axis, and SizeDeltaFor computes the other axis from these
            // anchors.
            rect->set_anchorMin(Vector2(0, 0));
            rect->set_anchorMax(Vector2(1, 1));
            rect->set_anchoredPosition(Vector2(0, 0));
            const Vector2 p = ParentSize();
            const bool inside = m_AspectMode == static_cast<int32_t>(AspectFitMode::FitInsideParent);
            // The test asks whether the parent is wider than the ratio, and the two modes answer
            // it in opposite ways. For a 400 by 200 parent at ratio 1, fitting inside keeps the
            // height and makes the width 200 (sizeDelta -200), while covering keeps the width and
            // makes the height 400 (sizeDelta 200).
            if ((p.y * r < p.x) != inside)
                rect->set_sizeDelta(Vector2(0, SizeDeltaFor(p.x / r, 1)));
            else
                rect->set_sizeDelta(Vector2(SizeDeltaFor(p.y * r, 0), 0));
            break;
        }
        default: break;
    }
}

// Requests a layout without testing IsActive, so the rectangle is laid out again once this
// component stops setting its size.
void AspectRatioFitter::OnDisable() { LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform()); }

void AspectRatioFitter::rt_Describe(rt::ClassBuilder<AspectRatioFitter>& b)
{
    b.Implements<ISelfLayoutDriver>()
        .Field("m_AspectMode", &AspectRatioFitter::m_AspectMode, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_AspectRatio", &AspectRatioFitter::m_AspectRatio, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Rect", &AspectRatioFitter::m_Rect, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&AspectRatioFitter::Ctor>();
}

void ContentSizeFitter::set_horizontalFit(SizeFitMode value)
{
    if (m_HorizontalFit == static_cast<int32_t>(value))
        return;
    m_HorizontalFit = static_cast<int32_t>(value);
    // A changed mode takes effect with the next layout and not inside the setter, because the fit
    // needs sizes that the size steps have to calculate first.
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(SizeFitMode value)
{
    if (m_VerticalFit == static_cast<int32_t>(value))
        return;
    m_VerticalFit = static_cast<int32_t>(value);
    SetDirty();
}

Ref<RectTransform> ContentSizeFitter::get_rectTransform()
{
    if (m_Rect.IsNull())
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void ContentSizeFitter::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform());
}

void ContentSizeFitter::OnDisable() { LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform()); }

// Sets the rectangle's own size on one axis from the sizes its layout components report, for
// instance those of a group on the same object. The size step for this axis has to run first, or
// the values are from an earlier layout. Free leaves the axis untouched, Minimum uses the minimum
// size, and any other mode the preferred size.
void ContentSizeFitter::FitAlongAxis(int32_t axis)
{
    const int32_t mode = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    if (mode == static_cast<int32_t>(SizeFitMode::Free))
        return;
    Ref<RectTransform> rect = get_rectTransform();
    const float size = mode == static_cast<int32_t>(SizeFitMode::Minimum) ? LayoutQueries::GetMinSize(rect, axis) : LayoutQueries::GetPreferredSize(rect, axis);
    // Only the size on this axis is set and the anchors stay as they are, so the other axis can be
    // fitted in its own step or left free.
    rect->SetSizeWithCurrentAnchors(AsAxis(axis), size);
}

void ContentSizeFitter::rt_Describe(rt::ClassBuilder<ContentSizeFitter>& b)
{
    b.Implements<ISelfLayoutDriver>()
        .Field("m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_VerticalFit", &ContentSizeFitter::m_VerticalFit, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Rect", &ContentSizeFitter::m_Rect, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&ContentSizeFitter::Ctor>();
}
}  // namespace ZeruzUI

// Registration stands outside the namespace and therefore uses qualified names. Base groups are
// listed before the groups that build on them.
ZERUZ_REGISTER(ZeruzUI::LayoutGroup)
ZERUZ_REGISTER(ZeruzUI::AxisLayoutGroup)
ZERUZ_REGISTER(ZeruzUI::HorizontalLayoutGroup)
ZERUZ_REGISTER(ZeruzUI::VerticalLayoutGroup)
ZERUZ_REGISTER(ZeruzUI::GridLayoutGroup)
ZERUZ_REGISTER(ZeruzUI::LayoutElement)
ZERUZ_REGISTER(ZeruzUI::AspectRatioFitter)
ZERUZ_REGISTER(ZeruzUI::ContentSizeFitter)

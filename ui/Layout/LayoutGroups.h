// Layout groups (horizontal, vertical and grid) that place the rect
// transform children of their object, the layout element that overrides an
// object's reported sizes or leaves it out, and the fitters that size their
// own rectangle (to an aspect ratio, or to the sizes its elements report).
//
// Thread rule: main thread.
#pragma once
#include "platform/managed/Coroutine.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"
#include "ui/EventSystem/UIComponentBase.h"
#include "ui/Layout/LayoutCore.h"

namespace ZeruzUI
{
using ZeruzEngine::RectOffset;
using ZeruzEngine::TextAnchor;
using ZeruzEngine::Vector2;

// Base of the row, column and grid groups. The size getters only read back the totals last stored
// for their axis and measure nothing themselves, so a width or height is current only after the
// Calculate pass for that axis has run.
struct LayoutGroup : UIComponentBase, ILayoutSizeSource, ILayoutGroupDriver
{
    // The getter hands out this same object, so a side changed through it does not pass through
    // set_padding.
    Ref<RectOffset> m_Padding;
    // Holds the number of a TextAnchor; the getter casts it back without a range check.
    int32_t m_ChildAlignment;
    Ref<RectTransform> m_Rect;
    // In the three totals x belongs to the horizontal axis and y to the vertical one, and the two
    // are filled by separate passes.
    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
    // get_rectChildren lends a raw pointer out of this reference, so a caller must not keep it
    // beyond the list's life.
    Ref<List<Ref<RectTransform>>> m_RectChildren;

    void Ctor();
    Ref<RectOffset> get_padding() { return m_Padding; }
    void set_padding(Ref<RectOffset> value);
    TextAnchor get_childAlignment() { return static_cast<TextAnchor>(m_ChildAlignment); }
    void set_childAlignment(TextAnchor value);
    Ref<RectTransform> get_rectTransform();
    List<Ref<RectTransform>>* get_rectChildren() { return m_RectChildren.Get(); }

    // The row and column groups run this base pass before they measure axis 0 and do not repeat it
    // for axis 1, so what it prepares has to last through the vertical pass.
    void CalculateHorizontalSizes() override;
    float get_minWidth() override { return m_TotalMinSize.x; }
    float get_preferredWidth() override { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() override { return m_TotalFlexibleSize.x; }
    float get_minHeight() override { return m_TotalMinSize.y; }
    float get_preferredHeight() override { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() override { return m_TotalFlexibleSize.y; }
    // No group here overrides this, so they all report 0, while a LayoutElement reports a priority
    // that can be set.
    int32_t get_layoutPriority() override { return 0; }

    // Axis 0 reads the width and any other number the height; there is no range check, so 2 would
    // also return y.
    float GetTotalMinSize(int32_t axis) { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
    float GetTotalPreferredSize(int32_t axis) { return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y; }
    float GetTotalFlexibleSize(int32_t axis) { return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    float GetAlignmentOnAxis(int32_t axis);
    // Padding sum and start of an axis, as floats.
    float PaddingSum(int32_t axis);
    float PaddingStart(int32_t axis);
    // The overloads differ only by the trailing size, so a call that forgets it still compiles and
    // passes a position alone.
    void SetChildAlongAxis(Ref<RectTransform> rect, int32_t axis, float pos);
    void SetChildAlongAxis(Ref<RectTransform> rect, int32_t axis, float pos, float size);
    bool IsRootLayoutGroup();
    void SetDirty();
    // Static, so there is no group to lean on while it is suspended: the coroutine frame keeps its
    // own reference to the rect.
    static rt::Coroutine DelayedSetDirty(Ref<RectTransform> rect);

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() { SetDirty(); }

    ZERUZ_CLASS(LayoutGroup, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "LayoutGroup");
};

// Shared arithmetic of rows and columns. The derived groups hold no state of their own and differ
// only in the `vertical` flag they pass.
struct AxisLayoutGroup : LayoutGroup
{
    float m_Spacing;
    // These flags go by width and height, not by stacking direction: in a column the height flags
    // act along the stack, in a row across it.
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;
    bool m_ChildControlWidth;
    bool m_ChildControlHeight;

    void Ctor();
    float get_spacing() { return m_Spacing; }
    void set_spacing(float value);
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value);
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value);
    bool get_childControlWidth() { return m_ChildControlWidth; }
    void set_childControlWidth(bool value);
    bool get_childControlHeight() { return m_ChildControlHeight; }
    void set_childControlHeight(bool value);

    // Which control and expand flags apply depends on the axis, so the caller passes them in; the
    // three results come back through the pointers.
    void GetChildSizes(Ref<RectTransform> child, int32_t axis, bool controlSize, bool forceExpand, float* min, float* preferred, float* flexible);
    // `axis` is the dimension being worked on and `vertical` the way the children are stacked.
    // When they agree (0 with false, 1 with true) the pass runs along the stack, otherwise across
    // it: a column measures its width with (0, true).
    void CalcAlongAxis(int32_t axis, bool vertical);
    void SetChildrenAlongAxis(int32_t axis, bool vertical);

    ZERUZ_CLASS(AxisLayoutGroup, LayoutGroup, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "AxisLayoutGroup");
};

struct HorizontalLayoutGroup : AxisLayoutGroup
{
    // Hides the base pass from the layout calls, so it has to call it explicitly, and first,
    // before axis 0 is measured.
    void CalculateHorizontalSizes() override
    {
        LayoutGroup::CalculateHorizontalSizes();
        CalcAlongAxis(0, false);
    }
    void CalculateVerticalSizes() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
    ZERUZ_CLASS(HorizontalLayoutGroup, AxisLayoutGroup, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "HorizontalLayoutGroup");
};

struct VerticalLayoutGroup : AxisLayoutGroup
{
    void CalculateHorizontalSizes() override
    {
        LayoutGroup::CalculateHorizontalSizes();
        CalcAlongAxis(0, true);
    }
    // Axis 1 is the stacking direction here, whereas for a row the same pass runs across the
    // children.
    void CalculateVerticalSizes() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
    ZERUZ_CLASS(VerticalLayoutGroup, AxisLayoutGroup, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "VerticalLayoutGroup");
};

// Derives from LayoutGroup directly, so it has no child control or force expand flags; a single
// cell size serves the whole grid, and the spacing has one gap per axis.
struct GridLayoutGroup : LayoutGroup
{
    // The number splits into two sides: the remainder by 2 is 1 for right, and the quotient by 2
    // is 1 for lower. LowerRight is 3, giving 1 and 1; UpperRight is 1, giving 1 and 0.
    // Renumbering would lose this.
    enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    // Uses the same numbers as the `axis` arguments, 0 for horizontal and 1 for vertical.
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    int32_t m_StartCorner;
    int32_t m_StartAxis;
    Vector2 m_CellSize;
    Vector2 m_Spacing;
    int32_t m_Constraint;
    int32_t m_ConstraintCount;

    void Ctor();
    void set_startCorner(Corner value);
    void set_startAxis(Axis value);
    void set_cellSize(Vector2 value);
    void set_spacing(Vector2 value);
    void set_constraint(Constraint value);
    int32_t get_constraintCount() { return m_ConstraintCount; }
    void set_constraintCount(int32_t value);

    void CalculateHorizontalSizes() override;
    void CalculateVerticalSizes() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }
    void SetCellsAlongAxis(int32_t axis);

    ZERUZ_CLASS(GridLayoutGroup, LayoutGroup, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "GridLayoutGroup");
};

// Reports stored numbers instead of measuring children; each getter returns its field unchanged.
struct LayoutElement : UIComponentBase, ILayoutSizeSource, ILayoutIgnoreFlag
{
    bool m_IgnoreLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;
    int32_t m_LayoutPriority;

    void Ctor();
    bool get_ignoreLayout() override { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value);
    // Both passes are empty because the sizes are plain fields with nothing to compute beforehand.
    void CalculateHorizontalSizes() override {}
    void CalculateVerticalSizes() override {}
    float get_minWidth() override { return m_MinWidth; }
    void set_minWidth(float value);
    float get_minHeight() override { return m_MinHeight; }
    void set_minHeight(float value);
    float get_preferredWidth() override { return m_PreferredWidth; }
    void set_preferredWidth(float value);
    float get_preferredHeight() override { return m_PreferredHeight; }
    void set_preferredHeight(float value);
    float get_flexibleWidth() override { return m_FlexibleWidth; }
    void set_flexibleWidth(float value);
    float get_flexibleHeight() override { return m_FlexibleHeight; }
    void set_flexibleHeight(float value);
    int32_t get_layoutPriority() override { return m_LayoutPriority; }
    void set_layoutPriority(int32_t value);
    void SetDirty();

    void OnEnable() override;
    void OnDisable() override;
    // Together with the handler below this marks the layout on both sides of a move: once while
    // the old parent is still in place and once under the new one. Either call alone would cover
    // just one of them.
    void OnTransformParentChanged() override { SetDirty(); }
    void OnBeforeTransformParentChanged() override { SetDirty(); }
    void OnDidApplyAnimationProperties() override { SetDirty(); }

    ZERUZ_CLASS(LayoutElement, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "LayoutElement");
};

enum class AspectFitMode : int32_t
{
    Off = 0,
    HeightFromWidth = 1,
    WidthFromHeight = 2,
    FitInsideParent = 3,
    CoverParent = 4,
};

// Resizes directly in UpdateRect, on enabling and on each change of dimensions, rather than
// waiting for a layout pass; that is why both SetLayout methods are empty and SetDirty is no more
// than a call to UpdateRect.
struct AspectRatioFitter : UIComponentBase, ISelfLayoutDriver
{
    int32_t m_AspectMode;
    float m_AspectRatio;
    Ref<RectTransform> m_Rect;

    void Ctor();
    AspectFitMode get_aspectMode() { return static_cast<AspectFitMode>(m_AspectMode); }
    void set_aspectMode(AspectFitMode value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    Ref<RectTransform> get_rectTransform();
    // Also runs from OnRectTransformDimensionsChange, so a resize made here may lead back into it.
    void UpdateRect();
    Vector2 ParentSize();
    float SizeDeltaFor(float size, int32_t axis);
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}
    void SetDirty() { UpdateRect(); }
    void OnEnable() override { UpdateRect(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { UpdateRect(); }

    ZERUZ_CLASS(AspectRatioFitter, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "AspectRatioFitter");
};

enum class SizeFitMode : int32_t
{
    Free = 0,
    Minimum = 1,
    Preferred = 2,
};

// Unlike the aspect fitter it does its sizing inside the layout passes, one axis at a time, and
// its enable and resize handlers only call SetDirty. Each axis has its own mode, so one can be
// fitted while the other stays free.
struct ContentSizeFitter : UIComponentBase, ISelfLayoutDriver
{
    int32_t m_HorizontalFit;
    int32_t m_VerticalFit;
    Ref<RectTransform> m_Rect;

    // Writes no defaults; a mode field that is zero reads as SizeFitMode::Free.
    void Ctor() {}
    SizeFitMode get_horizontalFit() { return static_cast<SizeFitMode>(m_HorizontalFit); }
    void set_horizontalFit(SizeFitMode value);
    SizeFitMode get_verticalFit() { return static_cast<SizeFitMode>(m_VerticalFit); }
    void set_verticalFit(SizeFitMode value);
    Ref<RectTransform> get_rectTransform();
    void SetDirty();
    void FitAlongAxis(int32_t axis);
    void SetLayoutHorizontal() override { FitAlongAxis(0); }
    void SetLayoutVertical() override { FitAlongAxis(1); }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    ZERUZ_CLASS(ContentSizeFitter, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ContentSizeFitter");
};
}  // namespace ZeruzUI

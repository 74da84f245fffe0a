// The layout package over real canvases: axis and grid groups placing
// children with layout elements, the fitters, and the canvas scaler's
// scales and what it writes to its canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/GraphicTestFixture.h"
#include "ui/Core/Image.h"
#include "ui/Layout/CanvasScaler.h"
#include "ui/Layout/LayoutGroups.h"

namespace uitest
{
namespace
{
// Adds the two builders the layout tests share. Both put an object under a given parent and attach
// the script through its runtime class, so the tests receive a typed pointer and drive the
// component through its setters.
class UILayout : public UIGraphics
{
protected:
    // A child of the group with a layout element of these sizes.
    GameObject* MakeChild(GameObject* group, float minWidth, float preferredWidth)
    {
        // The preferred height is the same 20 for each child made here, which is where the
        // vertical group's total of 70 comes from. No flexible size is set, so any growth past the
        // preferred size has to come from the group itself.
        GameObject* go = Make("Child", group, {});
        auto* element = Managed<LayoutElement>(AddScript(*go, rt::ClassOf<LayoutElement>()));
        element->set_minWidth(minWidth);
        element->set_preferredWidth(preferredWidth);
        element->set_preferredHeight(20);
        return go;
    }
    template<class G>
    G* MakeGroup(GameObject* canvas, float w, float h, GameObject** out)
    {
        *out = Make("Group", canvas, {});
        // The tests read w and h as the group's actual size, so this relies on the new object's
        // anchors not being stretched; with stretched anchors the size delta would be added to the
        // parent's size instead.
        RectOf(*out)->set_sizeDelta(ZE::Vector2(w, h));
        return Managed<G>(AddScript(**out, rt::ClassOf<G>()));
    }
};

TEST_F(UILayout, AxisGroupsSumPreferredSizesAndInterpolateBetweenMinimumAndPreferred)
{
    GameObject* canvas = MakeCanvas();
    GameObject* groupGo = nullptr;
    auto* group = MakeGroup<HorizontalLayoutGroup>(canvas, 245, 50, &groupGo);
    group->set_padding(rt::New<ZE::RectOffset>(5, 7, 3, 4));
    // The sizes are computed directly here, without a rebuild, so only the padding can contribute:
    // 5 + 7 = 12 across and 3 + 4 = 7 down.
    group->CalculateHorizontalSizes();
    group->CalculateVerticalSizes();
    EXPECT_EQ(group->get_minWidth(), 12.0f) << "an empty group reports its padding";
    EXPECT_EQ(group->get_preferredWidth(), 12.0f);
    EXPECT_EQ(group->get_flexibleWidth(), 0.0f);
    EXPECT_EQ(group->get_preferredHeight(), 7.0f);

    // The padding goes back to zero so the totals below hold only children and spacing: preferred
    // 3 * 100 + 2 * 10 = 320, minimum 3 * 50 + 2 * 10 = 170.
    group->set_padding(rt::New<ZE::RectOffset>());
    group->set_spacing(10);
    GameObject* children[3];
    for (GameObject*& c : children)
        c = MakeChild(groupGo, 50, 100);
    // Has the same sizes as its siblings, so counting it by mistake would show at once: the
    // preferred width would be 4 * 100 + 3 * 10 = 430 instead of 320.
    GameObject* hidden = MakeChild(groupGo, 50, 100);
    hidden->SetActive(false);
    LayoutRootRebuilder::RebuildLayoutNow(RectOf(groupGo));
    EXPECT_EQ(group->get_rectChildren()->get_Count(), 3) << "an inactive child is left out";
    EXPECT_EQ(group->get_preferredWidth(), 320.0f);
    EXPECT_EQ(group->get_minWidth(), 170.0f);
    // 245 lies halfway between 170 and 320: every child 75 wide.
    for (int i = 0; i < 3; ++i)
    {
        // (245 - 170) / (320 - 170) = 0.5, so each child gets 50 + 0.5 * (100 - 50) = 75. Adding
        // the spacing of 10 gives a step of 85, and the expected position is the child's centre,
        // 37.5 past its left edge.
        const ZE::Rect r = RectOf(children[i])->get_rect();
        EXPECT_NEAR(r.get_width(), 75.0f, 1e-4f) << i;
        EXPECT_NEAR(RectOf(children[i])->get_anchoredPosition().x, 85.0f * i + 37.5f, 1e-4f) << i;
    }
    RectOf(groupGo)->set_sizeDelta(ZE::Vector2(170, 50));
    LayoutRootRebuilder::RebuildLayoutNow(RectOf(groupGo));
    EXPECT_NEAR(RectOf(children[2])->get_rect().get_width(), 50.0f, 1e-4f) << "at the total minimum every child gets its minimum";

    GameObject* vgroupGo = nullptr;
    auto* vgroup = MakeGroup<VerticalLayoutGroup>(canvas, 100, 200, &vgroupGo);
    // The group is 200 high but its rows need only 70. With forced expansion left on, the spare
    // 130 could be shared out and the rows would no longer be 20 high and 25 apart.
    vgroup->set_childForceExpandHeight(false);
    vgroup->set_spacing(5);
    GameObject* rows[3];
    for (GameObject*& c : rows)
        c = MakeChild(vgroupGo, 10, 30);
    LayoutRootRebuilder::RebuildLayoutNow(RectOf(vgroupGo));
    EXPECT_EQ(vgroup->get_preferredHeight(), 70.0f);
    for (int i = 0; i < 3; ++i)
    {
        // Y grows upwards, so positions below the group's top edge are negative: a row's centre
        // sits 10 below its own top, and each further row is 20 + 5 lower.
        EXPECT_NEAR(RectOf(rows[i])->get_anchoredPosition().y, -(25.0f * i + 10.0f), 1e-4f) << "stacked from the top, " << i;
        EXPECT_NEAR(RectOf(rows[i])->get_rect().get_width(), 100.0f, 1e-4f) << "a flexible child fills the width";
    }
}

// The interface lookups remember an offset per class; they must answer as
// the full cast does for classes implementing several interfaces at
// different offsets, for classes implementing none, and when kinds
// alternate from one call to the next.
TEST_F(UILayout, ComponentInterfaceLookupsAnswerAsTheFullCastDoes)
{
    GameObject* canvas = MakeCanvas();
    GameObject* groupGo = nullptr;
    MakeGroup<VerticalLayoutGroup>(canvas, 100, 100, &groupGo);
    AddScript(*groupGo, rt::ClassOf<ContentSizeFitter>());
    GameObject* child = MakeChild(groupGo, 10, 20);
    GameObject* imageGo = Make("Image", groupGo, {"CanvasRenderer"});
    auto* image = Managed<Image>(AddScript(*imageGo, rt::ClassOf<Image>()));
    std::vector<ZE::Component*> components;
    Ref<List<Ref<ZE::Component>>> list = rt::New<List<Ref<ZE::Component>>>();
    // The same list is passed for each object and copied out after each call. The expected 8 is 3
    // + 2 + 3, so the check also depends on GetComponents replacing the list's contents; appending
    // would give 3 + 5 + 8 = 16.
    for (GameObject* go : {groupGo, child, imageGo})
    {
        RectOf(go)->GetComponents<ZE::Component>(list.Get());
        for (int32_t i = 0; i < list->get_Count(); ++i)
            components.push_back(list->get_Item(i).Get());
    }
    ASSERT_EQ(components.size(), 8u) << "three rect transforms, group, fitter, element, renderer, image";
    // The first round meets each class for the first time; the later rounds repeat the lookups
    // once the offsets can have been remembered. Components sit in the inner loop so that the
    // class changes between calls, which would expose an offset reused for the wrong class.
    for (int round = 0; round < 3; ++round)
        for (ZE::Component* c : components)
        {
            const std::string name = c->rt_class->name;
            EXPECT_EQ(ComponentAs<ILayoutSizeSource>(c), dynamic_cast<ILayoutSizeSource*>(c)) << name;
            EXPECT_EQ(ComponentAs<ILayoutDriver>(c), dynamic_cast<ILayoutDriver*>(c)) << name;
            EXPECT_EQ(ComponentAs<ISelfLayoutDriver>(c), dynamic_cast<ISelfLayoutDriver*>(c)) << name;
            EXPECT_EQ(ComponentAs<IRaycastLocationFilter>(c), dynamic_cast<IRaycastLocationFilter*>(c)) << name;
            EXPECT_EQ(ComponentAs<ZE::ISerializationCallbackReceiver>(c), dynamic_cast<ZE::ISerializationCallbackReceiver*>(c)) << name;
            // Behaviour is a class and not an interface, so this covers lookups of a base class
            // through the same path.
            EXPECT_EQ(ComponentAs<ZE::Behaviour>(c), dynamic_cast<ZE::Behaviour*>(c)) << name;
        }
    // Casting to void pointers compares raw addresses. Two interface pointers into one image must
    // differ because each names its own subobject, so a lookup that kept a single offset per class
    // for all interfaces would fail the second check.
    EXPECT_EQ(static_cast<void*>(ComponentAs<IRaycastLocationFilter>(image)), static_cast<void*>(static_cast<IRaycastLocationFilter*>(image)));
    EXPECT_NE(static_cast<void*>(ComponentAs<IRaycastLocationFilter>(image)), static_cast<void*>(ComponentAs<ILayoutSizeSource>(image)));
}

TEST_F(UILayout, GridsFillRowsFromTheirStartCornerAndKeepOneCellPerLine)
{
    GameObject* canvas = MakeCanvas();
    struct Case
    {
        GridLayoutGroup::Corner corner;
        float lastX;
    };
    // Five cells in two columns need three rows, and the last cell (index 4) lands in column 4 % 2
    // = 0 of row 4 / 2 = 2. Its centre is at x = 50 when filling from the left and x = 150 when
    // columns are mirrored from the right; y is -(2 * 100 + 50) = -250 for both upper corners.
    for (const Case& c : {Case{GridLayoutGroup::Corner::UpperLeft, 50}, Case{GridLayoutGroup::Corner::UpperRight, 150}})
    {
        GameObject* gridGo = nullptr;
        auto* grid = MakeGroup<GridLayoutGroup>(canvas, 200, 300, &gridGo);
        grid->set_constraint(GridLayoutGroup::Constraint::FixedColumnCount);
        grid->set_constraintCount(2);
        grid->set_startCorner(c.corner);
        GameObject* last = nullptr;
        for (int i = 0; i < 5; ++i)
            last = Make("Cell", gridGo, {});
        LayoutRootRebuilder::RebuildLayoutNow(RectOf(gridGo));
        EXPECT_EQ(grid->get_preferredWidth(), 200.0f);
        EXPECT_EQ(grid->get_preferredHeight(), 300.0f) << "three rows";
        EXPECT_EQ(RectOf(last)->get_anchoredPosition().x, c.lastX) << static_cast<int>(c.corner);
        EXPECT_EQ(RectOf(last)->get_anchoredPosition().y, -250.0f);
        EXPECT_EQ(RectOf(last)->get_sizeDelta().x, 100.0f);

        // The setter raises 0 to 1, so the count can be used as a divisor. The 5000 that follows
        // tests the opposite extreme, with far more columns than the five cells.
        grid->set_constraintCount(0);
        EXPECT_EQ(grid->get_constraintCount(), 1);
        grid->set_constraintCount(5000);
        LayoutRootRebuilder::RebuildLayoutNow(RectOf(gridGo));
        EXPECT_TRUE(std::isfinite(RectOf(last)->get_anchoredPosition().y)) << "no division by zero cells";
        gridGo->SetActive(false);
    }

    // A fixed count a thousand times the children leaves zero cells along the
    // other axis: where that axis is the one filled first, each child takes a
    // line of its own; an empty grid and zero-wide flexible cells (all on one
    // row, and so one row high) are sized without dividing by zero.
    struct Degenerate
    {
        GridLayoutGroup::Constraint constraint;
        GridLayoutGroup::Axis startAxis;
        int32_t count;
        float cellWidth;
        int children;
        float preferredHeight, lastX, lastY;
    };
    // Row one: 5000 fixed rows of height 100 give 500000, and the second child starts a second
    // line, so y is -150. Row two: no rows are counted, so the height is 0, yet the second child
    // takes the next column at x = 150. Row three has no children and therefore no height. Row
    // four: three zero-wide cells share one row, so the height is 100 and the last centre stays at
    // x = 0.
    for (const Degenerate& d : {Degenerate{GridLayoutGroup::Constraint::FixedRowCount, GridLayoutGroup::Axis::Horizontal, 5000, 100, 2, 500000, 50, -150},
                                Degenerate{GridLayoutGroup::Constraint::FixedColumnCount, GridLayoutGroup::Axis::Vertical, 5000, 100, 2, 0, 150, -50},
                                Degenerate{GridLayoutGroup::Constraint::FixedColumnCount, GridLayoutGroup::Axis::Vertical, 2, 100, 0, 0, 0, 0},
                                Degenerate{GridLayoutGroup::Constraint::Flexible, GridLayoutGroup::Axis::Horizontal, 2, 0, 3, 100, 0, -50}})
    {
        GameObject* gridGo = nullptr;
        auto* grid = MakeGroup<GridLayoutGroup>(canvas, 200, 300, &gridGo);
        grid->set_constraint(d.constraint);
        grid->set_constraintCount(d.count);
        grid->set_startAxis(d.startAxis);
        grid->set_cellSize(ZE::Vector2(d.cellWidth, 100));
        GameObject* last = nullptr;
        for (int i = 0; i < d.children; ++i)
            last = Make("Cell", gridGo, {});
        LayoutRootRebuilder::RebuildLayoutNow(RectOf(gridGo));
        EXPECT_EQ(grid->get_preferredHeight(), d.preferredHeight) << static_cast<int>(d.constraint) << " " << d.count;
        // The case without children never assigns last, so there is no position to check.
        if (last != nullptr)
        {
            EXPECT_EQ(RectOf(last)->get_anchoredPosition().x, d.lastX) << static_cast<int>(d.constraint) << " " << d.count;
            EXPECT_EQ(RectOf(last)->get_anchoredPosition().y, d.lastY);
        }
        gridGo->SetActive(false);
    }
}

TEST_F(UILayout, GridsReadAStoredConstraintCountBelowOneAsOne)
{
    GameObject* canvas = MakeCanvas();
    struct Case
    {
        GridLayoutGroup::Constraint constraint;
        int32_t stored;
        float preferredWidth, preferredHeight, lastX, lastY;
    };
    // Both 0 and -4 must act as 1. One column stacks three cells into 100 by 300 with the last
    // centre at (50, -250); one row lays them out as 300 by 100 with the last centre at (250,
    // -50).
    for (const Case& c : {Case{GridLayoutGroup::Constraint::FixedColumnCount, 0, 100, 300, 50, -250},
                          Case{GridLayoutGroup::Constraint::FixedColumnCount, -4, 100, 300, 50, -250},
                          Case{GridLayoutGroup::Constraint::FixedRowCount, 0, 300, 100, 250, -50}})
    {
        GameObject* gridGo = nullptr;
        auto* grid = MakeGroup<GridLayoutGroup>(canvas, 200, 300, &gridGo);
        grid->set_constraint(c.constraint);
        // Written as a loaded scene writes it, past the setter's floor.
        grid->m_ConstraintCount = c.stored;
        GameObject* last = nullptr;
        for (int i = 0; i < 3; ++i)
            last = Make("Cell", gridGo, {});
        LayoutRootRebuilder::RebuildLayoutNow(RectOf(gridGo));
        EXPECT_EQ(grid->get_preferredWidth(), c.preferredWidth) << static_cast<int>(c.constraint) << " " << c.stored;
        EXPECT_EQ(grid->get_preferredHeight(), c.preferredHeight) << static_cast<int>(c.constraint) << " " << c.stored;
        EXPECT_EQ(RectOf(last)->get_anchoredPosition().x, c.lastX) << static_cast<int>(c.constraint) << " " << c.stored;
        EXPECT_EQ(RectOf(last)->get_anchoredPosition().y, c.lastY) << static_cast<int>(c.constraint) << " " << c.stored;
        gridGo->SetActive(false);
    }
}

TEST_F(UILayout, FittersDeriveASideFromTheRatioOrFitTheParent)
{
    GameObject* canvas = MakeCanvas();
    GameObject* parent = Make("Parent", canvas, {});
    RectOf(parent)->set_sizeDelta(ZE::Vector2(400, 200));
    GameObject* go = Make("Fitted", parent, {});
    RectOf(go)->set_sizeDelta(ZE::Vector2(50, 100));
    auto* fitter = Managed<AspectRatioFitter>(AddScript(*go, rt::ClassOf<AspectRatioFitter>()));
    // No frame or rebuild runs between these setters and the checks, so each change must resize
    // the rectangle at once. The steps build on each other: height 100 * 2 gives width 200, and
    // that width / 2 then gives height 100.
    fitter->set_aspectRatio(2);
    fitter->set_aspectMode(AspectFitMode::WidthFromHeight);
    EXPECT_EQ(RectOf(go)->get_rect().get_width(), 200.0f);
    fitter->set_aspectMode(AspectFitMode::HeightFromWidth);
    EXPECT_EQ(RectOf(go)->get_rect().get_height(), 100.0f);
    fitter->set_aspectRatio(1);
    struct Case
    {
        AspectFitMode mode;
        float w, h, dx, dy;
    };
    // With ratio 1 in a 400 by 200 parent, fitting inside is limited by the height (200 by 200)
    // and covering by the width (400 by 400). The size deltas are measured against the parent, as
    // stretched anchors require: 200 - 400 = -200 for the first, 400 - 200 = 200 for the second.
    for (const Case& c : {Case{AspectFitMode::FitInsideParent, 200, 200, -200, 0}, Case{AspectFitMode::CoverParent, 400, 400, 0, 200}})
    {
        fitter->set_aspectMode(c.mode);
        const ZE::Rect r = RectOf(go)->get_rect();
        EXPECT_EQ(r.get_width(), c.w) << static_cast<int>(c.mode);
        EXPECT_EQ(r.get_height(), c.h);
        EXPECT_EQ(RectOf(go)->get_sizeDelta().x, c.dx);
        EXPECT_EQ(RectOf(go)->get_sizeDelta().y, c.dy);
    }

    GameObject* content = Make("Content", canvas, {});
    auto* sizer = Managed<ContentSizeFitter>(AddScript(*content, rt::ClassOf<ContentSizeFitter>()));
    auto* element = Managed<LayoutElement>(AddScript(*content, rt::ClassOf<LayoutElement>()));
    element->set_minWidth(30);
    element->set_preferredWidth(80);
    element->set_preferredHeight(60);
    RectOf(content)->set_sizeDelta(ZE::Vector2(10, 10));
    LayoutRootRebuilder::RebuildLayoutNow(RectOf(content));
    EXPECT_EQ(RectOf(content)->get_sizeDelta().x, 10.0f) << "free keeps the size";
    EXPECT_EQ(sizer->get_horizontalFit(), SizeFitMode::Free);
    EXPECT_EQ(sizer->get_verticalFit(), SizeFitMode::Free);
    // Different modes on the two axes show that each is handled separately: the width must take
    // the minimum of 30 and not the preferred 80, while the height takes the preferred 60.
    sizer->set_horizontalFit(SizeFitMode::Minimum);
    sizer->set_verticalFit(SizeFitMode::Preferred);
    EXPECT_EQ(sizer->get_horizontalFit(), SizeFitMode::Minimum);
    EXPECT_EQ(sizer->get_verticalFit(), SizeFitMode::Preferred);
    LayoutRootRebuilder::RebuildLayoutNow(RectOf(content));
    EXPECT_EQ(RectOf(content)->get_rect().get_width(), 30.0f);
    EXPECT_EQ(RectOf(content)->get_rect().get_height(), 60.0f);
}

TEST_F(UILayout, CanvasScalerScalesByScreenOrDpiAndWritesItsCanvasOnlyOnChange)
{
    GameObject* canvasGo = MakeCanvas();
    auto* scaler = Managed<CanvasScaler>(AddScript(*canvasGo, rt::ClassOf<CanvasScaler>()));
    ZE::Canvas* canvas = CanvasOf(canvasGo);

    struct Case
    {
        ScreenMatchMode mode;
        float match;
        float w, h;
        float scale;
    };
    // The expected scales match a reference resolution of 800 by 600, so a 1600 by 600 screen has
    // ratios 2 and 1. Blending works on logarithms: a match of 0.5 gives 2 to the power 0.5, about
    // 1.414, where a plain average would give 1.5. A match of 7 acts as 1. At 1600 by 1200 both
    // ratios are 2, so the match has no effect. Expanding takes the smaller ratio, shrinking the
    // larger, and an unknown mode yields 0.
    const Case cases[] = {
        {ScreenMatchMode::BlendWidthHeight, 0.5f, 1600, 600, std::sqrt(2.0f)},
        {ScreenMatchMode::BlendWidthHeight, 0, 1600, 600, 2},
        {ScreenMatchMode::BlendWidthHeight, 1, 1600, 600, 1},
        {ScreenMatchMode::BlendWidthHeight, 7, 1600, 600, 1},
        {ScreenMatchMode::BlendWidthHeight, 0.3f, 1600, 1200, 2},
        {ScreenMatchMode::ExpandToFit, 0, 1600, 600, 1},
        {ScreenMatchMode::ShrinkToFill, 0, 1600, 600, 2},
        {static_cast<ScreenMatchMode>(5), 0, 1600, 600, 0},
    };
    for (const Case& c : cases)
    {
        scaler->set_screenMatchMode(c.mode);
        scaler->set_matchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler->ScaleForScreen(ZE::Vector2(c.w, c.h)), c.scale, 1e-5f) << static_cast<int>(c.mode) << " match " << c.match;
    }

    float referencePixelsPerUnit = 0;
    // A DPI of 0 is replaced by 96, and with 72 points to the inch the scale is 96 / 72. The
    // second result comes back through the pointer: 100 * 72 / 96 = 75.
    EXPECT_NEAR(scaler->ScaleForDpi(0, &referencePixelsPerUnit), 96.0f / 72.0f, 1e-6f) << "dpi 0 takes the fallback, in points";
    EXPECT_NEAR(referencePixelsPerUnit, 75.0f, 1e-4f);
    scaler->set_physicalUnit(static_cast<PhysicalUnit>(9));
    EXPECT_EQ(scaler->ScaleForDpi(120, &referencePixelsPerUnit), 120.0f) << "an unknown unit is one per inch";

    // These setters keep values away from zero because they serve as scales or divisors. The
    // reference resolution is limited by magnitude with the sign kept, so 0 becomes 0.00001 and
    // -0.000001 becomes -0.00001. This has to come after the screen cases above, which need the
    // default resolution.
    scaler->set_scaleFactor(0);
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_defaultSpriteDPI(0);
    EXPECT_EQ(scaler->get_defaultSpriteDPI(), 1.0f);
    scaler->set_referenceResolution(ZE::Vector2(0, -0.000001f));
    EXPECT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_EQ(scaler->get_referenceResolution().y, -0.00001f);

    // Fixed pixel size reaches the canvas on the next frame; disabling
    // returns it to the neutral values.
    scaler->set_scaleFactor(2);
    scaler->set_referencePixelsPerUnit(50);
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 2.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);
    // Changes the canvas behind the scaler's back. The 3 survives the next frame because the
    // scaler compares its new scale with the one it last wrote, not with what the canvas currently
    // holds.
    canvas->set_scaleFactor(3);
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 3.0f) << "an unchanged scale is not written again";
    // The reset happens inside the disabling call, since no frame runs before the checks: scale 1
    // and 100 pixels per unit replace the 3 and the 50.
    scaler->set_enabled(false);
    EXPECT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
}
}  // namespace
}  // namespace uitest

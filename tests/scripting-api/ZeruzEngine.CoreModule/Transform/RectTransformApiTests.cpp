// The managed RectTransform: layouts against hand-computed rectangles, the
// corners, the two sizing helpers and the driven-properties event.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "platform/managed/Metadata.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Transform/TransformApiTestSupport.h"

using namespace transformapi;
using ZE::Quaternion;
using ZE::Rect;
using ZE::RectTransform;
using ZE::Vector2;
using ZE::Vector3;

namespace
{
typedef RectTransform::Edge Edge;
typedef RectTransform::Axis Axis;

// The text in what names the compared property, so a failure tells which one of several checks was
// off.
void ExpectVec2(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kEps) << what << ".x";
    EXPECT_NEAR(actual.y, expected.y, kEps) << what << ".y";
}

// A 400 x 300 parent, centred on its pivot, with one child.
struct Layout
{
    UI::RectTransform* parent;
    UI::RectTransform* child;
    // With the pivot in the middle, the parent's rect runs from -200 to 200 and from -150 to 150,
    // which the expected numbers of the tests build on.
    Layout()
    {
        parent = MakeRectNode("parent");
        WrapRect(parent)->set_sizeDelta(Vector2(400, 300));
        child = MakeRectNode("child", parent);
    }
    // Destroying from the parent takes the child along, so neither pointer may be used after the
    // Layout's scope ends.
    ~Layout() { DestroyTree(parent); }
};

// The filler (7, 7, 7) is no corner of the rects used here, so an element that still holds it was
// not written.
Ref<rt::Array<Vector3>> Corners(int32_t n)
{
    Ref<rt::Array<Vector3>> a = rt::NewArray<Vector3>(n);
    for (int32_t i = 0; i < n; ++i)
        (*a.Get())[i] = Vector3(7, 7, 7);
    return a;
}

// One list for all listeners, which lets a test see the order in which handlers ran. It lives as
// long as the program, so a test clears it before each call it wants to look at alone.
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}
}  // namespace

// A managed class whose methods handle the event.
namespace transformapi_test
{
struct DrivenListener : System::Object
{
    void OnFirst(Ref<RectTransform> driven) { Received().push_back("first " + NameOf(driven)); }
    void OnSecond(Ref<RectTransform> driven) { Received().push_back("second " + NameOf(driven)); }
    // Goes through the native object for the name, and gives "null" where there is none, so a
    // handler called with a null or destroyed transform still leaves a readable entry.
    static std::string NameOf(const Ref<RectTransform>& driven)
    {
        Transform* n = NativeOf(Ref<ZE::Transform>(driven));
        return n != nullptr ? n->GetGameObjectPtr()->GetName() : "null";
    }
    ZERUZ_CLASS(DrivenListener, System::Object, "Game.dll", "TransformApiTest", "DrivenListener")
    {
        b.Method<&DrivenListener::OnFirst>("OnFirst")
            .Method<&DrivenListener::OnSecond>("OnSecond");
    }
};
}  // namespace transformapi_test

ZERUZ_REGISTER(transformapi_test::DrivenListener)
using transformapi_test::DrivenListener;

// The last case in numbers: the span is 400 * 0.5 = 200 by 300 * 0.5 = 150. With pivot (0.25,
// 0.75) the origin is (-50, -112.5). The anchor frame's min corner is (-200 + 100, -150 + 75) =
// (-100, -75), and adding span * pivot = (50, 112.5) gives the local position (-50, 37.5).
TEST(RectTransformApi, LayoutsMatchHandComputedRectangles)
{
    // Parent rect is (-200, -150, 400, 300).  The anchor frame spans
    // parent.size * (anchorMax - anchorMin); the rect's size is that span
    // plus sizeDelta and its origin -size * pivot; the local position is
    // the anchor reference point (min corner + span * pivot) plus the
    // anchored position.
    const struct
    {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect rect;
        // Expected local position, measured from the parent's pivot, which is the parent's centre
        // here.
        Vector2 local;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, Rect(-50, -25, 100, 50), {0, 0}},
        {"offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}, Rect(-50, -25, 100, 50), {10, -20}},
        {"bottom left, pivot at its corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {40, 30}, Rect(0, 0, 40, 30), {-195, -145}},
        {"top right, pivot at its corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {40, 30}, Rect(-40, -30, 40, 30), {200, 150}},
        {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, Rect(-200, -150, 400, 300), {0, 0}},
        {"stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, Rect(-190, -145, 380, 290), {0, 0}},
        {"horizontal band, pivot left", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {3, 0}, {0, 60}, Rect(0, -30, 400, 60), {-197, 0}},
        {"quarter span, pivot quarter", {0.25f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}, {0, 0}, {0, 0}, Rect(-50, -112.5f, 200, 150),
         {-50, 37.5f}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A new pair of nodes per case, so no value set by an earlier case carries over.
        Layout l;
        RectTransform* c = WrapRect(l.child);
        c->set_anchorMin(k.anchorMin);
        c->set_anchorMax(k.anchorMax);
        c->set_pivot(k.pivot);
        c->set_anchoredPosition(k.anchoredPosition);
        c->set_sizeDelta(k.sizeDelta);
        const Rect r = c->get_rect();
        EXPECT_NEAR(r.get_x(), k.rect.get_x(), kEps);
        EXPECT_NEAR(r.get_y(), k.rect.get_y(), kEps);
        EXPECT_NEAR(r.get_width(), k.rect.get_width(), kEps);
        EXPECT_NEAR(r.get_height(), k.rect.get_height(), kEps);
        EXPECT_VEC3_NEAR(c->get_localPosition(), Vector3(k.local.x, k.local.y, 0), kEps);
        // Read back only after all five setters have run, so a setter that disturbs a property set
        // before it shows up here.
        ExpectVec2(c->get_anchorMin(), k.anchorMin, "anchorMin");
        ExpectVec2(c->get_anchorMax(), k.anchorMax, "anchorMax");
        ExpectVec2(c->get_pivot(), k.pivot, "pivot");
        ExpectVec2(c->get_anchoredPosition(), k.anchoredPosition, "anchoredPosition");
        ExpectVec2(c->get_sizeDelta(), k.sizeDelta, "sizeDelta");
    }
}

TEST(RectTransformApi, AMoveOfTheNodeShowsInTheAnchoredPosition)
{
    Layout l;
    RectTransform* c = WrapRect(l.child);
    c->set_anchoredPosition(Vector2(10, 10));
    // The child's anchor reference point is the parent's centre, (0, 0), so the anchored position
    // has to equal the new local position, and the (10, 10) set before must be gone.
    c->set_localPosition(Vector3(30, -5, 0));
    ExpectVec2(c->get_anchoredPosition(), Vector2(30, -5), "anchoredPosition");
}

TEST(RectTransformApi, LocalAndWorldCorners)
{
    Layout l;
    RectTransform* c = WrapRect(l.child);
    c->set_sizeDelta(Vector2(100, 50));  // rect (-50, -25, 100, 50)

    // Two elements more than there are corners: the call has to accept the longer array and leave
    // elements 4 and 5 as they were.
    Ref<rt::Array<Vector3>> six = Corners(6);
    c->GetLocalCorners(six);
    // The order is part of the contract: bottom left, top left, top right, bottom right.
    const Vector3 expected[4] = {Vector3(-50, -25, 0), Vector3(-50, 25, 0), Vector3(50, 25, 0), Vector3(50, -25, 0)};
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_VEC3_NEAR((*six.Get())[i], i < 4 ? expected[i] : Vector3(7, 7, 7), kEps);
    }

    // World corners go through the full local-to-world matrix.
    WrapRect(l.parent)->SetPositionAndRotation(Vector3(5, 0, 1), Quaternion::Euler(0, 0, 90));
    // For corner 0, (-50, -25) becomes (-100, -50) by the scale; the quarter turn maps (x, y) to
    // (-y, x), giving (50, -100); the move by (5, 0, 1) ends at (55, -100, 1).
    WrapRect(l.parent)->set_localScale(Vector3(2, 2, 2));
    Ref<rt::Array<Vector3>> world = Corners(4);
    c->GetWorldCorners(world);
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // Checked against the managed and the native TransformPoint, so the two sides have to
        // agree with each other as well as with the corners.
        EXPECT_VEC3_NEAR((*world.Get())[i], c->TransformPoint(expected[i]), kEps);
        EXPECT_VEC3_NEAR((*world.Get())[i], ToApi(l.child->TransformPoint(Vector3f(expected[i].x, expected[i].y, 0))), kEps);
    }
    // (-50, -25) scaled by 2 and turned a quarter about z, then moved by (5, 0, 1).
    EXPECT_VEC3_NEAR((*world.Get())[0], Vector3(55, -100, 1), kEps);

    // An array with fewer than four elements gets one log entry and no writes, not even the
    // corners that would fit; the zero tolerance below asks for the untouched filler.
    for (int32_t n : {0, 3})
    {
        Ref<rt::Array<Vector3>> shortArray = Corners(n);
        for (bool worldSpace : {false, true})
        {
            // Made anew for each call, since its constructor empties the entries; the count of 1
            // then belongs to this call alone.
            LogCapture log;
            if (worldSpace)
                c->GetWorldCorners(shortArray);
            else
                c->GetLocalCorners(shortArray);
            EXPECT_EQ(log.Entries().size(), 1u) << n;
            for (int32_t i = 0; i < n; ++i)
                EXPECT_VEC3_NEAR((*shortArray.Get())[i], Vector3(7, 7, 7), 0.0f);
        }
    }
    // A null array is reported in the log too, once per call, and raises no exception.
    LogCapture log;
    c->GetLocalCorners(nullptr);
    c->GetWorldCorners(nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);
}

// Both anchors move to the chosen edge, and the anchored position follows from inset 10, size 100
// and the pivot. At a start edge it is 10 + 100 * pivot: pivot 0.5 gives 60, pivot 0.2 gives 30.
// At an end edge it is -10 - 100 * (1 - pivot): pivot 0 gives -110, pivot 1 gives -10.
TEST(RectTransformApi, SetInsetAndSizeFromParentEdge)
{
    const struct
    {
        Edge edge;
        Vector2 pivot;
        // Index of the component the edge works on, 0 for x and 1 for y; anchor and anchored are
        // the values expected there.
        int axis;
        float anchor, anchored;
    } cases[] = {
        {Edge::Left, {0.5f, 0.5f}, 0, 0, 60},
        {Edge::Right, {0.5f, 0.5f}, 0, 1, -60},
        {Edge::Top, {0.5f, 0.5f}, 1, 1, -60},
        {Edge::Bottom, {0.5f, 0.5f}, 1, 0, 60},
        {Edge::Left, {0, 0}, 0, 0, 10},
        {Edge::Right, {0, 0}, 0, 1, -110},
        {Edge::Top, {1, 1}, 1, 1, -10},
        {Edge::Bottom, {0.2f, 0.2f}, 1, 0, 30},
        // An edge outside 0..3 is a start edge on the horizontal axis.
        {static_cast<Edge>(9), {0.5f, 0.5f}, 0, 0, 60},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "edge " << static_cast<int>(k.edge) << " pivot " << k.pivot.x);
        Layout l;
        RectTransform* c = WrapRect(l.child);
        c->set_pivot(k.pivot);
        // Different values for every property and axis, so that a write to the wrong axis or a
        // mixed-up property cannot pass unnoticed.
        c->set_anchorMin(Vector2(0.3f, 0.4f));
        c->set_anchorMax(Vector2(0.6f, 0.7f));
        c->set_sizeDelta(Vector2(11, 12));
        c->set_anchoredPosition(Vector2(13, 14));

        c->SetInsetAndSizeFromParentEdge(k.edge, 10, 100);

        const int other = 1 - k.axis;
        EXPECT_NEAR(c->get_anchorMin().get_Item(k.axis), k.anchor, kEps);
        EXPECT_NEAR(c->get_anchorMax().get_Item(k.axis), k.anchor, kEps);
        EXPECT_NEAR(c->get_sizeDelta().get_Item(k.axis), 100, kEps);
        EXPECT_NEAR(c->get_anchoredPosition().get_Item(k.axis), k.anchored, kEps);
        // The other axis keeps its values.
        EXPECT_NEAR(c->get_anchorMin().get_Item(other), other == 0 ? 0.3f : 0.4f, kEps);
        EXPECT_NEAR(c->get_anchorMax().get_Item(other), other == 0 ? 0.6f : 0.7f, kEps);
        EXPECT_NEAR(c->get_sizeDelta().get_Item(other), other == 0 ? 11 : 12, kEps);
        EXPECT_NEAR(c->get_anchoredPosition().get_Item(other), other == 0 ? 13 : 14, kEps);
        // The rect is as wide as asked and sits the inset away from its edge.
        const Rect r = c->get_rect();
        EXPECT_NEAR(k.axis == 0 ? r.get_width() : r.get_height(), 100, kEps);
        const Vector3 p = c->get_localPosition();
        // Lower edge of the rect in the parent's space. For the left edge with pivot 0.5 the
        // position is -200 + 60 = -140 and the rect starts at -50, so lo is -190, which is 10
        // inside the parent's edge at -200.
        const float lo = (k.axis == 0 ? p.x + r.get_x() : p.y + r.get_y());
        const float half = k.axis == 0 ? 200 : 150;
        // Anchor 0 means a start edge, where the inset is measured from the rect's lower side.
        // Otherwise the upper side, lo + 100, has to lie 10 below the parent's far edge.
        if (k.anchor == 0)
            EXPECT_NEAR(lo, -half + 10, kEps);
        else
            EXPECT_NEAR(lo + 100, half - 10, kEps);
    }
}

// The size delta has to be the wanted size less the part the anchors already span. With anchors
// 0.5 apart, that is 300 - 400 * 0.5 = 100 horizontally and 300 - 300 * 0.5 = 150 vertically. A
// plain transform as parent counts as size 0, so the whole 300 remains.
TEST(RectTransformApi, SetSizeWithCurrentAnchors)
{
    const struct
    {
        const char* name;
        bool rectParent;
        Axis axis;
        float expected;
    } cases[] = {
        {"horizontal under a rect parent", true, Axis::Horizontal, 100},
        {"vertical under a rect parent", true, Axis::Vertical, 300 - 300 * 0.5f},
        {"under a plain transform", false, Axis::Horizontal, 300},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The cast gives both branches of the conditional the same type, Transform*.
        Transform* parent = k.rectParent ? static_cast<Transform*>(MakeRectNode("parent")) : MakeNode("parent");
        if (k.rectParent)
            WrapRect(static_cast<UI::RectTransform*>(parent))->set_sizeDelta(Vector2(400, 300));
        RectTransform* c = WrapRect(MakeRectNode("child", parent));
        c->set_anchorMin(Vector2(0.25f, 0.25f));
        c->set_anchorMax(Vector2(0.75f, 0.75f));
        c->set_sizeDelta(Vector2(1, 2));
        c->SetSizeWithCurrentAnchors(k.axis, 300);
        const int i = static_cast<int>(k.axis);
        EXPECT_NEAR(c->get_sizeDelta().get_Item(i), k.expected, kEps);
        // The axis that was not asked for keeps its 1 or 2.
        EXPECT_NEAR(c->get_sizeDelta().get_Item(1 - i), i == 0 ? 2 : 1, kEps);
        // Whatever the parent is, the resulting rect measures the requested 300 along the axis.
        EXPECT_NEAR(i == 0 ? c->get_rect().get_width() : c->get_rect().get_height(), 300, kEps);
        DestroyTree(parent);
    }

    // A root has no parent size; an axis outside 0..1 writes nothing.
    UI::RectTransform* root = MakeRectNode("root");
    RectTransform* r = WrapRect(root);
    ExpectVec2(r->GetParentSize(), Vector2(0, 0), "parent size");
    r->set_sizeDelta(Vector2(5, 6));
    // The exception has to come before any write, which the unchanged (5, 6) confirms.
    EXPECT_EQ(Thrown([&] { r->SetSizeWithCurrentAnchors(static_cast<Axis>(2), 50); }), "IndexOutOfRangeException");
    ExpectVec2(r->get_sizeDelta(), Vector2(5, 6), "sizeDelta");
    DestroyTree(root);
}

TEST(RectTransformApi, ReapplyDrivenPropertiesEvent)
{
    typedef ZE::RectTransformReapplyDrivenProperties Handler;
    UI::RectTransform* node = MakeRectNode("driven");
    Ref<RectTransform> driven = WrapRect(node);
    Ref<DrivenListener> listener = rt::New<DrivenListener>();
    Ref<Handler> first = Handler::Bind<&DrivenListener::OnFirst>(listener);
    Ref<Handler> second = Handler::Bind<&DrivenListener::OnSecond>(listener);

    Received().clear();
    // Sending with no handler added is allowed and does nothing.
    RectTransform::SendReapplyDrivenProperties(driven);
    EXPECT_TRUE(Received().empty());

    RectTransform::add_reapplyDrivenProperties(first);
    RectTransform::add_reapplyDrivenProperties(second);
    RectTransform::SendReapplyDrivenProperties(driven);
    // Handlers run in the order they were added.
    EXPECT_EQ(Received(), (std::vector<std::string>{"first driven", "second driven"}));

    // Removing a handler that was never added changes nothing.
    Ref<Handler> stranger = Handler::Bind<&DrivenListener::OnSecond>(rt::New<DrivenListener>());
    // The stranger has the same method as second but another listener object. Delegates are equal
    // only when both target and method match, so second must stay.
    RectTransform::remove_reapplyDrivenProperties(stranger);
    Received().clear();
    RectTransform::SendReapplyDrivenProperties(driven);
    EXPECT_EQ(Received().size(), 2u);

    RectTransform::remove_reapplyDrivenProperties(first);
    Received().clear();
    RectTransform::SendReapplyDrivenProperties(driven);
    EXPECT_EQ(Received(), (std::vector<std::string>{"second driven"}));

    // The event is static and outlives the test. Taking off the last handler brings the field back
    // to null, so no later test calls this listener.
    RectTransform::remove_reapplyDrivenProperties(second);
    EXPECT_EQ(RectTransform::reapplyDrivenProperties.Get(), nullptr);
    DestroyTree(node);
}

// The widgets' drive tracker is one value type under one name, with the two
// calls the layout code makes; no second, older tracker is filed beside it.
TEST(RectTransformApi, TheDriveTrackerIsFiledOnceWithItsTwoCalls)
{
    // Looked up by name in the class registry, where the first name must find nothing and the
    // second must find the type.
    EXPECT_EQ(FindScriptingClassNested("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "RectTransformDriveTracker"), nullptr);
    RuntimeClass* tracker = FindScriptingClassNested("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "DrivenRectTransformTracker");
    ASSERT_NE(tracker, nullptr);
    EXPECT_TRUE(tracker->valueType);
    std::vector<std::string> methods;
    for (const RuntimeMethod* m : tracker->methods)
        methods.push_back(m->name);
    // Compares the whole list, so an extra method or a different order fails as well.
    EXPECT_EQ(methods, (std::vector<std::string>{"Add", "Clear"}));
}

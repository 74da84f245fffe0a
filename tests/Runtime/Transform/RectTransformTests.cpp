#include <cmath>

#include "tests/Runtime/Transform/TransformTestSupport.h"

using namespace transformtest;

namespace
{
// A root rect of (0, 0, 200, 100): pivot at its lower-left corner.
UI::RectTransform* MakeParentRect(bool record = false)
{
    UI::RectTransform* p = MakeRect("P", record);
    p->SetPivot(Vector2f(0, 0));
    p->SetSizeDelta(Vector2f(200, 100));
    const Rectf r = p->GetRect();
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.width, 200.0f);
    EXPECT_EQ(r.height, 100.0f);
    return p;
}

struct LayoutCase
{
    const char* name;
    Vector2f anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Rectf rect;
    Vector2f local;
};

TEST(RectTransformTest, LayoutsMatchHandComputedCases)
{
    const LayoutCase cases[] = {
        {"stretch both", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {-90, -40, 180, 80}, {100, 50}},
        {"centre point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -5}, {50, 30}, {-25, -15, 50, 30}, {110, 45}},
        {"lower-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {40, 20}, {0, 0, 40, 20}, {5, 5}},
        {"upper-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 20}, {-40, -20, 40, 20}, {195, 95}},
        {"horizontal stretch, top pivot", {0, 0.5f}, {1, 0.5f}, {0, 1}, {0, 0}, {-10, 30}, {0, -30, 190, 30}, {0, 50}},
        {"partial anchors, off-centre pivot", {0.1f, 0.2f}, {0.6f, 0.9f}, {0.25f, 0.75f}, {1, 2}, {0, 0}, {-25, -52.5f, 100, 70}, {46, 74.5f}},
    };
    UI::RectTransform* parent = MakeParentRect();
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::RectTransform* r = MakeRect("child");
        ASSERT_TRUE(r->SetParent(parent, Transform::kKeepLocal));
        // Setter order does not matter: every setter recomputes.
        r->SetPivot(c.pivot);
        r->SetAnchorMin(c.anchorMin);
        r->SetAnchorMax(c.anchorMax);
        r->SetSizeDelta(c.sizeDelta);
        r->SetAnchoredPosition(c.anchored);
        const Rectf got = r->GetRect();
        EXPECT_NEAR(got.x, c.rect.x, 1e-4f);
        EXPECT_NEAR(got.y, c.rect.y, 1e-4f);
        EXPECT_NEAR(got.width, c.rect.width, 1e-4f);
        EXPECT_NEAR(got.height, c.rect.height, 1e-4f);
        const Vector3f local = r->GetLocalPosition();
        EXPECT_NEAR(local.x, c.local.x, 1e-4f);
        EXPECT_NEAR(local.y, c.local.y, 1e-4f);
        EXPECT_EQ(local.z, 0.0f);
        DestroyTree(r);
        EXPECT_EQ(parent->GetChildCount(), 0u);
    }
    DestroyTree(parent);

    // Without a parent, or under a plain transform, the parent rect is zero.
    UI::RectTransform* lone = MakeRect("lone");
    lone->SetAnchoredPosition(Vector2f(3, 4));
    lone->SetSizeDelta(Vector2f(10, 20));
    EXPECT_EQ(lone->GetLocalPosition(), Vector3f(3, 4, 0));
    EXPECT_EQ(lone->GetRect().width, 10.0f);
    EXPECT_EQ(lone->GetRect().height, 20.0f);
    Transform* plain = MakeTransform("plain");
    ASSERT_TRUE(lone->SetParent(plain, Transform::kKeepLocal));
    lone->SetAnchorMin(Vector2f(0, 0));
    lone->SetAnchorMax(Vector2f(1, 1));
    EXPECT_EQ(lone->GetRect().width, 10.0f);
    EXPECT_EQ(lone->GetLocalPosition(), Vector3f(3, 4, 0));
    DestroyTree(plain);
}

TEST(RectTransformTest, DimensionMessagesChildrenFirstAndUlpEquality)
{
    UI::RectTransform* p = MakeParentRect(true);
    UI::RectTransform* a = MakeRect("A", true);
    UI::RectTransform* a1 = MakeRect("A1", true);
    UI::RectTransform* b = MakeRect("B", true);
    for (UI::RectTransform* r : {a, b, a1})
        ASSERT_TRUE(r->SetParent(r == a1 ? a : p, Transform::kKeepLocal));
    for (UI::RectTransform* r : {a, a1})
    {
        r->SetAnchorMin(Vector2f(0, 0));
        r->SetAnchorMax(Vector2f(1, 1));
        r->SetSizeDelta(Vector2f(0, 0));
    }
    // B has point anchors: its rect does not follow the parent's size.
    Messages().clear();
    EXPECT_TRUE(p->SetSizeDelta(Vector2f(300, 100)));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"A1:OnRectTransformDimensionsChange", "A:OnRectTransformDimensionsChange",
                              "P:OnRectTransformDimensionsChange"}));
    EXPECT_EQ(a1->GetRect().width, 300.0f);

    // A value within a few units in the last place counts as equal.
    Messages().clear();
    const Vector2f current = p->GetSizeDelta();
    EXPECT_FALSE(p->SetSizeDelta(Vector2f(std::nextafter(current.x, 1e9f), current.y)));
    EXPECT_FALSE(p->SetSizeDelta(Vector2f(current.x, std::nextafter(current.y, 0.0f))));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(p->GetSizeDelta(), current);
    struct UlpCase
    {
        float a, b;
        bool equal;
    };
    const UlpCase ulps[] = {{1.0f, std::nextafter(1.0f, 2.0f), true}, {0.0f, -0.0f, true}, {1e-45f, -1e-45f, false}, {100.0f, 100.001f, false}};
    for (const UlpCase& u : ulps)
        EXPECT_EQ(FloatsEqualWithinUlps(u.a, u.b, 10), u.equal) << u.a << " " << u.b;
    DestroyTree(p);
}

TEST(RectTransformTest, MovedLocalPositionFlowsIntoAnchoredPosition)
{
    UI::RectTransform* p = MakeParentRect();
    UI::RectTransform* c = MakeRect("C");
    UI::RectTransform* d = MakeRect("D");
    ASSERT_TRUE(c->SetParent(p, Transform::kKeepLocal));
    ASSERT_TRUE(d->SetParent(p, Transform::kKeepLocal));
    c->SetAnchoredPosition(Vector2f(1, 1));
    d->SetAnchoredPosition(Vector2f(2, 2));
    // Through the next rect operation on the transform.
    c->SetLocalPosition(c->GetLocalPosition() + Vector3f(5, 7, 0));
    c->GetRect();
    EXPECT_EQ(c->GetAnchoredPosition(), Vector2f(6, 8));
    // Through the per-frame catch-up.
    d->SetLocalPosition(d->GetLocalPosition() + Vector3f(-1, 3, 2));
    UpdateRectTransformStep();
    EXPECT_EQ(d->GetAnchoredPosition(), Vector2f(1, 5));
    EXPECT_EQ(d->GetLocalPosition().z, 2.0f);
    // The rect's own position writes are not reported back as moves.
    d->SetAnchoredPosition(Vector2f(9, 9));
    UpdateRectTransformStep();
    EXPECT_EQ(d->GetAnchoredPosition(), Vector2f(9, 9));
    DestroyTree(p);
}

// A read applies the moves under the topmost moved ancestor of the node
// read, and only those; a node whose subtree an earlier read left clear
// still picks up what moved after that read.  Tree: P -> {C -> {G}, D}.
struct PendingMoveCase
{
    const char* name;
    char clearedBy;  // the node read before the move
    char moved;      // the node whose local position moves
    char readAfter;  // the node read after the move
    bool applied;    // whether that read brings the move into the anchored position
};

TEST(RectTransformTest, ReadsApplyExactlyTheMovesUnderTheirTopmostMovedAncestor)
{
    const PendingMoveCase cases[] = {
        {"sibling read leaves the move", 'P', 'D', 'C', false},
        {"ancestor read after an own-subtree read", 'C', 'D', 'P', true},
        {"descendant moved under the node read", 'P', 'G', 'C', true},
        {"same node read again", 'C', 'D', 'C', false},
        {"moved parent of the node read", 'G', 'C', 'G', true},
        {"moved node itself", 'P', 'G', 'G', true},
        {"unrelated subtree", 'P', 'G', 'D', false},
    };
    for (const PendingMoveCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        UI::RectTransform* p = MakeParentRect();
        UI::RectTransform* c = MakeRect("C");
        UI::RectTransform* g = MakeRect("G");
        UI::RectTransform* d = MakeRect("D");
        ASSERT_TRUE(c->SetParent(p, Transform::kKeepLocal));
        ASSERT_TRUE(g->SetParent(c, Transform::kKeepLocal));
        ASSERT_TRUE(d->SetParent(p, Transform::kKeepLocal));
        auto node = [&](char n) { return n == 'P' ? p : n == 'C' ? c : n == 'G' ? g : d; };
        UpdateRectTransformStep();
        node(k.clearedBy)->GetRect();
        // Found clear without a walk, from its own pass or an ancestor's.
        node(k.readAfter)->GetRect();
        UI::RectTransform* moved = node(k.moved);
        const Vector2f before = moved->GetAnchoredPosition();
        moved->SetLocalPosition(moved->GetLocalPosition() + Vector3f(3, -4, 0));
        EXPECT_EQ(moved->GetAnchoredPosition(), before);
        node(k.readAfter)->GetRect();
        EXPECT_EQ(moved->GetAnchoredPosition(), k.applied ? before + Vector2f(3, -4) : before);
        // A second read of the same node changes nothing more; one from
        // the root always catches up.
        node(k.readAfter)->GetRect();
        EXPECT_EQ(moved->GetAnchoredPosition(), k.applied ? before + Vector2f(3, -4) : before);
        p->GetRect();
        EXPECT_EQ(moved->GetAnchoredPosition(), before + Vector2f(3, -4));
        DestroyTree(p);
    }
}

TEST(RectTransformTest, ReparentKeepingWorldPoseKeepsSizeAndPosition)
{
    UI::RectTransform* p1 = MakeParentRect();
    UI::RectTransform* p2 = MakeRect("P2");
    p2->SetSizeDelta(Vector2f(400, 300));
    p2->SetAnchoredPosition(Vector2f(50, -20));
    UI::RectTransform* c = MakeRect("C");
    ASSERT_TRUE(c->SetParent(p1, Transform::kKeepLocal));
    c->SetAnchorMin(Vector2f(0, 0));
    c->SetAnchorMax(Vector2f(1, 1));
    c->SetSizeDelta(Vector2f(-20, -10));
    const Vector3f world = c->GetPosition();
    const Rectf before = c->GetRect();
    ASSERT_TRUE(c->SetParent(p2, Transform::kWorldPositionStays));
    const Vector3f after = c->GetPosition();
    EXPECT_NEAR(after.x, world.x, 1e-3f);
    EXPECT_NEAR(after.y, world.y, 1e-3f);
    EXPECT_NEAR(c->GetRect().width, before.width, 1e-3f);
    EXPECT_NEAR(c->GetRect().height, before.height, 1e-3f);
    // Under the bigger parent the same size needs a smaller size delta.
    EXPECT_NEAR(c->GetSizeDelta().x, -220.0f, 1e-3f);
    DestroyTree(p1);
    DestroyTree(p2);
}
}

/*
 * Tests two ways of handing a transform's place in a tree to another: replacing a game object's
 * transform with a rect transform, and merging one transform into a second. Each test builds a
 * small tree, makes the change, then checks child order, parent links, pose and the hierarchy
 * block. The first also registers a hierarchy change system whose callback fills a global list,
 * emptied just before the replacement.
 */
#include "Runtime/Transform/TransformReplacement.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

using namespace transformtest;

namespace
{
std::vector<Transform*> s_Replaced;
void RecordReplaced(const TransformAccess* a, unsigned n)
{
    // The transform is read from its slot during the callback, so the list holds whichever object
    // occupies the slot at that moment.
    for (unsigned i = 0; i < n; ++i)
        s_Replaced.push_back(a[i].hierarchy->transform[a[i].index]);
}

TEST(TransformReplacementTest, RectTransformTakesOverAChildsPlace)
{
    TransformHierarchyChangeDispatch& d = *GetTransformHierarchyChangeDispatch();
    int replaced = d.RegisterSystem("replaced", kHierarchyChangeReplaced, &RecordReplaced);
    Transform* p = MakeTransform("p");
    Transform* x = MakeTransform("x");
    Transform* c = MakeTransform("c");
    Transform* y = MakeTransform("y");
    Transform* g1 = MakeTransform("g1");
    Transform* g2 = MakeTransform("g2");
    for (Transform* t : {x, c, y})
        ASSERT_TRUE(t->SetParent(p));
    ASSERT_TRUE(g1->SetParent(c));
    ASSERT_TRUE(g2->SetParent(c));
    c->SetLocalPosition(Vector3f(3, 4, 5));
    c->SetLocalScale(Vector3f(2, 2, 2));
    // Interest is set through c's slot, yet the notification checked below must name r, so the
    // interest has to outlive the change of owner.
    d.SetSystemInterested(c->GetTransformAccess(), replaced, true);
    const Vector3f g1World = g1->GetPosition();
    // Saved up front because c must not be dereferenced after the replacement; the ID then has to
    // resolve to null.
    const int32_t oldID = c->GetInstanceID();
    GameObject* go = c->GetGameObjectPtr();

    UI::RectTransform* r = static_cast<UI::RectTransform*>(
        Object::Produce(TypeOf<UI::RectTransform>(), TypeOf<UI::RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    r->Reset();
    s_Replaced.clear();
    SubstituteTransform(*go, r);

    EXPECT_EQ(Object::IDToPointer(oldID), nullptr);
    EXPECT_EQ(go->ComponentAt(0), r);
    EXPECT_EQ(r->GetGameObjectPtr(), go);
    ASSERT_EQ(p->GetChildCount(), 3u);
    EXPECT_EQ(p->GetChild(1), r);
    EXPECT_EQ(r->GetParent(), p);
    ASSERT_EQ(r->GetChildCount(), 2u);
    EXPECT_EQ(r->GetChild(0), g1);
    EXPECT_EQ(g1->GetParent(), r);
    EXPECT_EQ(r->GetLocalPosition(), Vector3f(3, 4, 5));
    EXPECT_EQ(r->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(r->GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_EQ(g1->GetPosition(), g1World);
    EXPECT_EQ(s_Replaced, std::vector<Transform*>{r});
    ExpectHierarchyConsistent(p);
    d.UnregisterSystem(replaced);
    DestroyTree(p);
}

TEST(TransformReplacementTest, MergeMovesChildrenAndParentAndCopiesPose)
{
    Transform* parent = MakeTransform("parent");
    Transform* src = MakeTransform("src");
    Transform* dst = MakeTransform("dst");
    Transform* k = MakeTransform("k");
    ASSERT_TRUE(src->SetParent(parent));
    ASSERT_TRUE(k->SetParent(src));
    src->SetLocalPosition(Vector3f(1, 2, 3));
    src->SetLocalRotation(Quaternionf(0, 1, 0, 1));
    MergeTransformInto(src, dst, true);
    EXPECT_EQ(dst->GetParent(), parent);
    ASSERT_EQ(parent->GetChildCount(), 1u);
    EXPECT_EQ(parent->GetChild(0), dst);
    ASSERT_EQ(dst->GetChildCount(), 1u);
    EXPECT_EQ(dst->GetChild(0), k);
    EXPECT_EQ(src->GetChildCount(), 0u);
    EXPECT_EQ(src->GetParent(), nullptr);
    EXPECT_EQ(dst->GetLocalPosition(), Vector3f(1, 2, 3));
    // Compared with what src returns and not with the literal input, whose length is sqrt(2), so a
    // normalising setter would not matter.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(dst->GetLocalRotation()[i], src->GetLocalRotation()[i], 1e-6f);
    ExpectHierarchyConsistent(parent);
    ExpectHierarchyConsistent(src);
    DestroyTree(parent);
    // After the merge src is a root of its own, so destroying the parent's tree does not reach it.
    DestroyTree(src);
}
}

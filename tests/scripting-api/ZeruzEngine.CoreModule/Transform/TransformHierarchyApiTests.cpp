// The hierarchy through the managed Transform: parent and root, re-parenting
// with and without the world pose, children by index, path and enumeration,
// sibling order, the is-child-of test and the changed flag.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Transform/TransformApiTestSupport.h"

using namespace transformapi;
using ZE::Quaternion;
using ZE::Vector3;

namespace
{

// Wraps literals as managed strings, because the path arguments of the managed Transform are
// System::String references and a test may also pass a null one.
Ref<System::String> Str(const char* s)
{
    return rt::NewString(s);
}

// Yields the text "null" instead of reading a name when no native object is behind the reference,
// so a lookup that found nothing can still be printed in a failure message.
std::string NameOf(const Ref<ZE::Transform>& t)
{
    Transform* n = NativeOf(t);
    return n != nullptr ? n->GetGameObjectPtr()->GetName() : "null";
}

// Reads the native child list, while Enumerated below goes through the managed enumerator. Both
// join the names with one space, so the same expected text, such as "c1 c0 c2 c3", serves for
// either side.
std::string ChildNames(Transform* parent)
{
    std::string names;
    for (Transform* c : parent->GetChildren())
        names += std::string(names.empty() ? "" : " ") + c->GetGameObjectPtr()->GetName();
    return names;
}

// The names the managed enumerator yields, in order.
std::string Enumerated(ZE::Transform* t)
{
    std::string names;
    // The enumerator starts before the first child, so MoveNext has to come ahead of the first
    // get_Current.
    Ref<System::Collections::IEnumerator> e = t->GetEnumerator();
    while (e->MoveNext())
        names += std::string(names.empty() ? "" : " ") + NameOf(rt::Cast<ZE::Transform>(e->get_Current()));
    return names;
}

// root
//   a
//     a1
//   b          (inactive)
//     b1
//   a          (a second child named "a")
//     target
struct Tree
{
    Transform *root, *a, *a1, *b, *b1, *a2, *target;
    Tree()
    {
        root = MakeNode("root");
        a = MakeNode("a", root);
        a1 = MakeNode("a1", a);
        b = MakeNode("b", root);
        b1 = MakeNode("b1", b);
        // Shares its name with the first child, so tests that must tell the two apart compare
        // pointers instead of names.
        a2 = MakeNode("a", root);
        target = MakeNode("target", a2);
        b->GetGameObjectPtr()->SetActive(false);
    }
    // Destroys what still hangs below root at that time. A test that detaches a node from the tree
    // has to destroy that node itself.
    ~Tree() { DestroyTree(root); }
};
}  // namespace

TEST(TransformHierarchyApi, ParentAndRoot)
{
    Tree t;
    ZE::Transform* root = Wrap(t.root);
    EXPECT_EQ(root->get_parent().Get(), nullptr);
    EXPECT_EQ(root->get_parentInternal().Get(), nullptr);
    // A node without a parent is its own root. The pointer comparisons here also need Wrap to give
    // the same wrapper for the same native node every time.
    EXPECT_EQ(root->get_root().Get(), root);
    EXPECT_EQ(Wrap(t.a1)->get_parent().Get(), Wrap(t.a));
    EXPECT_EQ(Wrap(t.a1)->get_root().Get(), root);
    EXPECT_EQ(Wrap(t.target)->get_root().Get(), root);
    EXPECT_EQ(root->get_childCount(), 3);
    EXPECT_EQ(Wrap(t.a1)->get_childCount(), 0);
}

// Each case builds a fresh pair of nodes, because the re-parenting and the detaching at the end
// both change them. The parent is moved, turned and scaled, so a mistake in any one of the three
// shows in the result.
TEST(TransformHierarchyApi, SetParentKeepsTheWorldPoseOrTheLocalValues)
{
    const struct
    {
        const char* name;
        bool viaProperty;
        bool worldPositionStays;
    } cases[] = {
        {"SetParent(p, true)", false, true},
        {"SetParent(p, false)", false, false},
        {"parent property", true, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        Transform* parent = MakeNode("parent");
        Transform* node = MakeNode("node");
        ZE::Transform* p = Wrap(parent);
        ZE::Transform* n = Wrap(node);
        p->SetPositionAndRotation(Vector3(10, 0, 0), Quaternion::Euler(0, 90, 0));
        p->set_localScale(Vector3(2, 2, 2));
        n->SetPositionAndRotation(Vector3(1, 2, 3), Quaternion::Euler(30, 0, 0));
        // Taken while the node has no parent, so world and local position are both (1, 2, 3) here
        // and differ only after the re-parenting.
        const Vector3 worldBefore = n->get_position();
        const Quaternion rotationBefore = n->get_rotation();
        const Vector3 localBefore = n->get_localPosition();

        if (k.viaProperty)
            n->set_parent(p);
        else
            n->SetParent(p, k.worldPositionStays);

        EXPECT_EQ(node->GetParent(), parent);
        if (k.worldPositionStays)
        {
            // Keeping the world pose means new local values: the offset (-9, 2, 3) from the
            // parent, turned back by 90 degrees about y and halved, gives the local position
            // (-1.5, 1, -4.5). The lossy scale stays 1 only if the local scale becomes 0.5 under
            // the parent's 2.
            EXPECT_VEC3_NEAR(n->get_position(), worldBefore, kEps);
            EXPECT_TRUE(SameRotation(n->get_rotation(), rotationBefore));
            EXPECT_VEC3_NEAR(n->get_lossyScale(), Vector3(1, 1, 1), kEps);
            EXPECT_VEC3_NEAR(n->get_localPosition(), p->InverseTransformPoint(worldBefore), kEps);
        }
        else
        {
            // The local position must stay bit for bit, hence the zero tolerance. The world
            // position moves instead: (1, 2, 3) doubled is (2, 4, 6), turned it is (6, 4, -2), and
            // with the parent's offset it ends at (16, 4, -2).
            EXPECT_VEC3_NEAR(n->get_localPosition(), localBefore, 0.0f);
            EXPECT_VEC3_NEAR(n->get_position(), p->TransformPoint(localBefore), kEps);
        }
        // Detaching with the one-argument form keeps the world pose.
        const Vector3 world = n->get_position();
        n->SetParent(nullptr);
        EXPECT_EQ(node->GetParent(), nullptr);
        EXPECT_EQ(n->get_parent().Get(), nullptr);
        EXPECT_VEC3_NEAR(n->get_position(), world, kEps);
        // Without a parent the local position is the world position, so both are held to the same
        // value.
        EXPECT_VEC3_NEAR(n->get_localPosition(), world, kEps);
        DestroyTree(parent);
        // The node was detached above, so destroying the parent no longer reaches it.
        DestroyTree(node);
    }
}

TEST(TransformHierarchyApi, SetParentOntoItselfOrItsOwnSubtreeChangesNothing)
{
    Tree t;
    const struct
    {
        const char* name;
        Transform* node;
        Transform* newParent;
    } cases[] = {
        {"itself", t.a, t.a},
        {"its child", t.a, t.a1},
        {"its grandchild", t.root, t.target},
    };
    // The cases share one tree, which works because each call has to leave it as it was. The order
    // check after the loop covers all three together.
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Null for the root case, so the comparison below also shows that the root did not gain a
        // parent.
        Transform* before = k.node->GetParent();
        const Vector3 world = Wrap(k.node)->get_position();
        Wrap(k.node)->SetParent(Wrap(k.newParent), true);
        EXPECT_EQ(k.node->GetParent(), before);
        // Zero tolerance: a refused call must not even recompute the position through another
        // parent.
        EXPECT_VEC3_NEAR(Wrap(k.node)->get_position(), world, 0.0f);
    }
    // Had "a" been taken out and put back at the end, the order would now read "b a a".
    EXPECT_EQ(ChildNames(t.root), "a b a");
}

TEST(TransformHierarchyApi, TheParentPropertyWarnsForRectTransformsOnly)
{
    Transform* parent = MakeNode("parent", nullptr, true);
    Transform* plain = MakeNode("plain");
    UI::RectTransform* rect = MakeRectNode("rect");
    {
        // The captures sit in separate blocks so that the count of one warning further down
        // belongs to the RectTransform alone.
        LogCapture log;
        Wrap(plain)->set_parent(Wrap(parent));
        EXPECT_TRUE(log.Entries().empty());
        Wrap(plain)->set_parentInternal(nullptr);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(plain->GetParent(), nullptr);
    }
    {
        LogCapture log;
        WrapRect(rect)->set_parent(Wrap(parent));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("SetParent"), std::string::npos);
        // The warning does not stop the assignment; the new parent is in place all the same.
        EXPECT_EQ(rect->GetParent(), parent);
    }
    DestroyTree(parent);
    // The plain node was detached again and needs its own call, whereas the rect goes with its
    // parent.
    DestroyTree(plain);
}

TEST(TransformHierarchyApi, GetChildInRangeOrOutOfBounds)
{
    Tree t;
    ZE::Transform* root = Wrap(t.root);
    EXPECT_EQ(root->GetChild(0).Get(), Wrap(t.a));
    EXPECT_EQ(root->GetChild(root->get_childCount() - 1).Get(), Wrap(t.a2));
    // The root has three children, so 3 is the first index past the end. INT32_MIN covers a
    // negative number whose sign cannot be flipped within 32 bits.
    for (int32_t index : {-1, 3, 1000, INT32_MIN})
    {
        std::string message;
        EXPECT_EQ(Thrown([&] { root->GetChild(index); }, &message), "ZeruzException") << index;
        EXPECT_EQ(message, "Transform child out of bounds") << index;
    }
    std::string message;
    // A leaf has no valid index at all, so even 0 is out of bounds.
    EXPECT_EQ(Thrown([&] { Wrap(t.a1)->GetChild(0); }, &message), "ZeruzException");
}

TEST(TransformHierarchyApi, SiblingOrder)
{
    const struct
    {
        int32_t index;
        const char* order;
    } cases[] = {
        {0, "c0 c1 c2 c3"}, {1, "c1 c0 c2 c3"}, {3, "c1 c2 c3 c0"},
        // Past the end or negative: the last position.
        {4, "c1 c2 c3 c0"}, {99, "c1 c2 c3 c0"}, {-1, "c1 c2 c3 c0"},
    };
    // A new parent is built for every index, since a move leaves the order changed for the next
    // case. Index 1, for example, takes c0 from the front to second place and gives "c1 c0 c2 c3".
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.index);
        Transform* parent = MakeNode("p");
        Transform* c0 = MakeNode("c0", parent);
        for (const char* name : {"c1", "c2", "c3"})
            MakeNode(name, parent);
        Wrap(c0)->SetSiblingIndex(k.index);
        EXPECT_EQ(ChildNames(parent), k.order);
        EXPECT_EQ(Enumerated(Wrap(parent)), k.order);
        DestroyTree(parent);
    }

    Transform* parent = MakeNode("p");
    for (const char* name : {"c0", "c1", "c2"})
        MakeNode(name, parent);
    // Starts from the last child, so the two others must each move back by one place.
    Wrap(parent->GetChild(2))->SetAsFirstSibling();
    EXPECT_EQ(Enumerated(Wrap(parent)), "c2 c0 c1");
    // A root has no siblings: nothing happens.
    Wrap(parent)->SetSiblingIndex(5);
    Wrap(parent)->SetAsFirstSibling();
    EXPECT_EQ(parent->GetParent(), nullptr);
    DestroyTree(parent);
}

TEST(TransformHierarchyApi, FindByPath)
{
    Tree t;
    const struct
    {
        Transform* from;
        const char* path;
        Transform* expected;
    } cases[] = {
        {t.root, "a", t.a},
        {t.root, "a/a1", t.a1},
        // The first "a" leads nowhere; the second one does.
        {t.root, "a/target", t.target},
        // Inactive children are found too.
        {t.root, "b/b1", t.b1},
        {t.a1, "..", t.a},
        {t.a1, "../..", t.root},
        {t.a1, "../../b", t.b},
        {t.root, "..", nullptr},
        {t.root, "missing", nullptr},
        {t.root, "a1", nullptr},
        {t.root, "A", nullptr},
        {t.root, "", t.root},
        {t.a, "a1/", t.a1},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.path);
        // The table shows the rules of a path: each step looks among direct children only, so "a1"
        // is not found from the root; case matters, so "A" is not "a"; ".." climbs one level and
        // gives null above the root; a trailing slash changes nothing.
        Ref<ZE::Transform> found = Wrap(k.from)->Find(Str(k.path));
        EXPECT_EQ(NativeOf(found), k.expected) << NameOf(found);
    }
    // With active-only an inactive child does not take part.
    EXPECT_EQ(NativeOf(ZE::Transform::FindRelativeTransformWithPath(Wrap(t.root), Str("a/a1"), true)), t.a1);
    EXPECT_EQ(NativeOf(ZE::Transform::FindRelativeTransformWithPath(Wrap(t.root), Str("b"), true)), nullptr);
    EXPECT_EQ(NativeOf(ZE::Transform::FindRelativeTransformWithPath(Wrap(t.root), Str("b"), false)), t.b);
    // The static form answers a null path with null, while Find below raises for it.
    EXPECT_EQ(NativeOf(ZE::Transform::FindRelativeTransformWithPath(Wrap(t.root), nullptr, false)), nullptr);

    EXPECT_EQ(Thrown([&] { Wrap(t.root)->Find(nullptr); }), "ArgumentNullException");
    // Preset so that the comparison below can pass only if Thrown has replaced the text with the
    // exception's own message.
    std::string message = "unset";
    EXPECT_EQ(Thrown([&] { ZE::Transform::FindRelativeTransformWithPath(nullptr, Str("a"), false); }, &message), "NullReferenceException");
    EXPECT_EQ(message, "");
}

TEST(TransformHierarchyApi, IsChildOf)
{
    Tree t;
    Transform* other = MakeNode("other");
    Transform* gone = MakeNode("gone");
    // The wrapper is fetched before the native node goes, which leaves a managed object without a
    // native one behind it.
    ZE::Transform* stale = Wrap(gone);
    DestroyTree(gone);

    const struct
    {
        Transform* node;
        Transform* parent;
        bool expected;
    } cases[] = {
        {t.a, t.a, true}, {t.a1, t.a, true}, {t.target, t.root, true}, {t.a, t.a1, false}, {t.a1, t.a2, false}, {t.root, other, false},
    };
    // A node counts as a child of itself, and any depth of ancestor qualifies. The pair a1 and a2
    // shows that identity decides: a1's real parent bears the same name as a2.
    for (const auto& k : cases)
        EXPECT_EQ(Wrap(k.node)->IsChildOf(Wrap(k.parent)), k.expected)
            << k.node->GetGameObjectPtr()->GetName() << " of " << k.parent->GetGameObjectPtr()->GetName();

    // A null reference and a wrapper of a destroyed node must be refused alike, with the same
    // exception and parameter name.
    for (ZE::Transform* parent : {static_cast<ZE::Transform*>(nullptr), stale})
    {
        std::string message;
        System::ArgumentException* e = nullptr;
        try
        {
            Wrap(t.a)->IsChildOf(parent);
        }
        catch (System::ArgumentException* thrown)
        {
            e = thrown;
        }
        ASSERT_NE(e, nullptr);
        // The catch takes any ArgumentException, so the exact class is checked separately here.
        EXPECT_STREQ(e->rt_class->name.c_str(), "ArgumentNullException");
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "parent");
    }
    // The receiver is tested before the parent.
    EXPECT_EQ(Thrown([&] { stale->IsChildOf(nullptr); }), "NullReferenceException");
    DestroyTree(other);
}

TEST(TransformHierarchyApi, TheEnumeratorReadsTheChildrenAsTheyAreNow)
{
    Tree t;
    EXPECT_EQ(Enumerated(Wrap(t.root)), "a b a");

    Ref<System::Collections::IEnumerator> empty = Wrap(t.a1)->GetEnumerator();
    EXPECT_FALSE(empty->MoveNext());
    // With no children the walk is at its end at once, and there is no current item to read.
    EXPECT_EQ(Thrown([&] { empty->get_Current(); }), "ZeruzException");

    Ref<System::Collections::IEnumerator> e = Wrap(t.root)->GetEnumerator();
    EXPECT_EQ(Thrown([&] { e->get_Current(); }), "ZeruzException");
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(NameOf(rt::Cast<ZE::Transform>(e->get_Current())), "a");
    // Removing the current child during the walk skips the next one.
    Wrap(t.a)->SetParent(nullptr);
    // The enumerator keeps a position, not a child. With "a" gone the children are b and a2, so
    // advancing from position 0 to 1 lands on a2 and passes over b.
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(NativeOf(rt::Cast<ZE::Transform>(e->get_Current())), t.a2);
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(Thrown([&] { e->get_Current(); }), "ZeruzException");
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(NativeOf(rt::Cast<ZE::Transform>(e->get_Current())), t.b);
    // Detached above, so the destructor of Tree, which starts at root, would not reach it.
    DestroyTree(t.a);
    t.a = nullptr;
}

TEST(TransformHierarchyApi, HasChangedFollowsMovesAndWrites)
{
    Tree t;
    ZE::Transform* a1 = Wrap(t.a1);
    // Starts from a cleared flag, so a true value later can only come from the parent's move.
    a1->set_hasChanged(false);
    EXPECT_FALSE(a1->get_hasChanged());
    EXPECT_FALSE(t.a1->GetHasChanged());
    // Moving the parent moves the child.
    Wrap(t.a)->set_position(Vector3(0, 5, 0));
    EXPECT_TRUE(a1->get_hasChanged());
    a1->set_hasChanged(false);
    a1->set_hasChanged(true);
    EXPECT_TRUE(t.a1->GetHasChanged());
}

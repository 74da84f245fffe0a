/*
 * Tests the two dispatchers that tell systems about transform changes. TransformChangeDispatch
 * collects: a write sets bits per system in a hierarchy block, the block stays queued while bits
 * are pending, and a later sweep hands them over and clears them. TransformHierarchyChangeDispatch
 * instead calls its systems' callbacks during the structural edit. Both are reached through global
 * getters and have a limited number of slots, so the tests unregister what they register. A system
 * must be registered and then be interested in a transform before a change to it is reported.
 */
#include <algorithm>
#include <set>

#include "tests/Runtime/Transform/TransformTestSupport.h"

using namespace transformtest;

namespace
{
TransformChangeDispatch& Changes()
{
    return *GetTransformChangeDispatch();
}

// Sweeps one system and returns the transforms it reports. Sweeping consumes the pending bits, so
// a second call without a new change gives an empty set. The multiset ignores order but keeps
// duplicates, so a transform reported twice fails a comparison.
std::multiset<Transform*> Swept(int system)
{
    std::vector<TransformAccess> out;
    Changes().GetChangedTransforms(system, out);
    std::multiset<Transform*> r;
    for (const TransformAccess& a : out)
        r.insert(a.hierarchy->transform[a.index]);
    return r;
}

// Interest is stored per transform, so an entry for a parent does not cover its children and each
// one has to be listed.
void Interest(std::initializer_list<Transform*> ts, std::initializer_list<int> systems)
{
    for (Transform* t : ts)
        for (int s : systems)
            Changes().SetSystemInterested(t->GetTransformAccess(), s, true);
}

// Builds p with children c1 and c2, and g below c2. The destructor destroys p and whatever is
// still under it, so a test that moves a member out of p's tree has to destroy that member itself.
struct Family
{
    Transform* p;
    Transform* c1;
    Transform* c2;
    Transform* g;
    Family()
    {
        p = MakeTransform("p");
        c1 = MakeTransform("c1");
        c2 = MakeTransform("c2");
        g = MakeTransform("g");
        c1->SetParent(p);
        c2->SetParent(p);
        g->SetParent(c2);
    }
    ~Family() { DestroyTree(p); }
};

TEST(TransformChangeDispatchTest, RegistrationLimits)
{
    std::vector<int> change, hierarchy;
    {
        LogCapture log;
        // 70 attempts exceed the 64 slots even if no other system is registered. The loop stops at
        // the first negative handle, which is why the message is expected exactly once.
        for (int i = 0; i < 70; ++i)
        {
            const int s = Changes().RegisterSystem("filler", KindBit(kTransformChangeUnused));
            if (s < 0)
                break;
            change.push_back(s);
        }
        EXPECT_EQ(log.Count("Only up to 64 systems are supported in TransformChangeDispatch"), 1u);
        for (int i = 0; i < 40; ++i)
        {
            const int s = GetTransformHierarchyChangeDispatch()->RegisterSystem("filler", 8, [](const TransformAccess*, unsigned) {});
            if (s < 0)
                break;
            hierarchy.push_back(s);
        }
        EXPECT_EQ(log.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"), 1u);
    }
    EXPECT_FALSE(change.empty());
    EXPECT_FALSE(hierarchy.empty());
    for (int& s : change)
    {
        // The handle is passed by reference and reset to -1. A handle that is already -1 is
        // accepted and left alone, as the check on none shows.
        Changes().UnregisterSystem(s);
        EXPECT_EQ(s, -1);
    }
    for (int& s : hierarchy)
        GetTransformHierarchyChangeDispatch()->UnregisterSystem(s);
    int none = -1;
    Changes().UnregisterSystem(none);
    EXPECT_EQ(none, -1);
    // Freed slots are free again.
    int again = Changes().RegisterSystem("again", KindBit(kTransformChangePosition));
    EXPECT_GE(again, 0);
    Changes().UnregisterSystem(again);
}

TEST(TransformChangeDispatchTest, EachMaskGetsExactlyItsChangesOnce)
{
    Family f;
    int pos = Changes().RegisterSystem("pos", KindBit(kTransformChangePosition));
    int pos2 = Changes().RegisterSystem("pos2", KindBit(kTransformChangePosition));
    int rot = Changes().RegisterSystem("rot", KindBit(kTransformChangeRotation));
    int self = Changes().RegisterSystem("self", KindBit(kTransformChangeSelf));
    int scale = Changes().RegisterSystem("scale", KindBit(kTransformChangeScale));
    int sibling = Changes().RegisterSystem("sibling", KindBit(kTransformChangeSiblingOrder));
    Interest({f.p, f.c1, f.c2, f.g}, {pos, pos2, rot, self, scale, sibling});
    // Discards bits left over from building the tree and setting interest, so the assertions below
    // count just the edits that follow.
    for (int s : {pos, pos2, rot, self, scale, sibling})
        Swept(s);

    // Rotating p leaves its own position alone but moves everything below it: the position mask
    // reports the three descendants, the rotation mask all four, and the self mask just the
    // transform that was written.
    f.p->SetLocalRotation(Quaternionf(0, 1, 0, 1));
    using S = std::multiset<Transform*>;
    EXPECT_EQ(Swept(pos), (S{f.c1, f.c2, f.g}));
    EXPECT_EQ(Swept(rot), (S{f.p, f.c1, f.c2, f.g}));
    EXPECT_EQ(Swept(self), (S{f.p}));
    EXPECT_TRUE(Swept(scale).empty());
    EXPECT_TRUE(Swept(pos).empty());
    // The other position system still has its bits and keeps the block queued.
    TransformHierarchy* h = f.p->GetTransformAccess().hierarchy;
    EXPECT_GE(h->queueIndex, 0);
    // pos2 was the last system with pending bits, so its sweep takes the block out of the queue
    // and queueIndex returns to -1.
    EXPECT_EQ(Swept(pos2), (S{f.c1, f.c2, f.g}));
    EXPECT_EQ(h->queueIndex, -1);

    // Writing an equal value marks nothing; scale reaches the whole subtree.
    f.c2->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(h->queueIndex, -1);
    // Scaling c2 gives g position and rotation bits as well, while c2 itself gets neither. pos2 is
    // not swept in this group, so g stays pending for it until the later sweep that expects {g,
    // c1}.
    f.c2->SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_EQ(Swept(scale), (S{f.c2, f.g}));
    EXPECT_EQ(Swept(rot), (S{f.g}));
    EXPECT_EQ(Swept(pos), (S{f.g}));
    EXPECT_EQ(Swept(self), (S{f.c2}));
    // Sibling order marks the moved transform and its descendants.
    f.c2->SetSiblingIndex(0);
    // c1 is pushed from index 0 to 1 by this move but is not reported.
    EXPECT_EQ(Swept(sibling), (S{f.c2, f.g}));
    // Excluding a system leaves it out; extra bits are added.
    f.c1->SetLocalPositionExcluding(Vector3f(5, 0, 0), 1ull << pos);
    // The first write left pos out, so c1 reaches pos through this second one. pos2 is marked by
    // both writes yet reports c1 once, because a pending bit is either set or clear and does not
    // count.
    f.c1->SetLocalPositionWithExtra(Vector3f(6, 0, 0), 1ull << scale);
    f.c1->QueueChanges();
    EXPECT_EQ(Swept(pos), (S{f.c1}));
    EXPECT_EQ(Swept(pos2), (S{f.g, f.c1}));
    EXPECT_EQ(Swept(scale), (S{f.c1}));
    for (int* s : {&pos, &pos2, &rot, &self, &scale, &sibling})
        Changes().UnregisterSystem(*s);
}

TEST(TransformChangeDispatchTest, HasChangedAloneIsNotQueued)
{
    Transform* t = MakeTransform("t");
    TransformHierarchy* h = t->GetTransformAccess().hierarchy;
    EXPECT_TRUE(t->GetHasChanged());
    // The has-changed flag is already true on a new transform. No system is interested in t here,
    // so neither that flag nor the write below puts the block in the queue.
    EXPECT_EQ(h->queueIndex, -1);
    t->SetHasChanged(false);
    EXPECT_FALSE(t->GetHasChanged());
    t->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(t->GetHasChanged());
    EXPECT_EQ(h->queueIndex, -1);
    DestroyTree(t);
}

TEST(TransformChangeDispatchTest, BatchesOfThirtyTwoInDepthFirstOrder)
{
    Transform* root = MakeTransform("root");
    std::vector<Transform*> children;
    // 99 children and the root make 100 transforms, which split into batches of 32 + 32 + 32 + 4.
    for (int i = 0; i < 99; ++i)
    {
        children.push_back(MakeTransform("c"));
        children.back()->SetParent(root);
    }
    int pos = Changes().RegisterSystem("pos", KindBit(kTransformChangePosition));
    std::vector<Transform*> everyone{root};
    everyone.insert(everyone.end(), children.begin(), children.end());
    for (Transform* t : everyone)
        Changes().SetSystemInterested(t->GetTransformAccess(), pos, true);
    root->SetLocalPosition(Vector3f(1, 0, 0));

    // The callbacks are captureless lambdas, so their results travel through the void* user
    // pointer into this struct. It has to outlive the FindChangedTransforms calls that receive its
    // address.
    struct Seen
    {
        std::vector<unsigned> sizes;
        std::vector<Transform*> order;
        uint64_t bits = 0;
        int finished = 0;
    } seen;
    Changes().FindChangedTransforms(1ull << pos,
        [](void* u, unsigned, const TransformAccess* a, const uint64_t* m, unsigned n) {
            Seen* s = static_cast<Seen*>(u);
            s->sizes.push_back(n);
            for (unsigned i = 0; i < n; ++i)
            {
                s->order.push_back(a[i].hierarchy->transform[a[i].index]);
                s->bits |= m[i];
            }
        },
        &seen, [](void* u) { static_cast<Seen*>(u)->finished++; });
    EXPECT_EQ(seen.sizes, (std::vector<unsigned>{32, 32, 32, 4}));
    EXPECT_EQ(seen.order, everyone);
    EXPECT_EQ(seen.bits, 1ull << pos);
    EXPECT_EQ(seen.finished, 1);
    // Nothing pending: finished still runs.
    Changes().FindChangedTransforms(1ull << pos, [](void*, unsigned, const TransformAccess*, const uint64_t*, unsigned) { ADD_FAILURE(); }, &seen,
        [](void* u) { static_cast<Seen*>(u)->finished++; });
    EXPECT_EQ(seen.finished, 2);
    EXPECT_FALSE(Changes().ConsumeAnyChanged(1ull << pos));
    // One changed child among 100 is enough for true. The call also clears the bit, so asking
    // again gives false.
    children[5]->SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_TRUE(Changes().ConsumeAnyChanged(1ull << pos));
    EXPECT_FALSE(Changes().ConsumeAnyChanged(1ull << pos));
    Changes().UnregisterSystem(pos);
    DestroyTree(root);
}

// One log shared by the four systems below, so a comparison covers the order between systems as
// well as the content. It has to be cleared before each edit under test.
std::vector<std::pair<uint32_t, Transform*>> s_HierarchyCalls;
// This callback type carries no user pointer, so the template argument tags the system that was
// called: 1 moved, 2 children, 4 parent, 8 destroyed.
template<uint32_t Kind>
void RecordHierarchy(const TransformAccess* a, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        s_HierarchyCalls.push_back({Kind, a[i].hierarchy->transform[a[i].index]});
}

TEST(TransformHierarchyDispatchTest, StructuralChangesReachInterestedSystems)
{
    TransformHierarchyChangeDispatch& d = *GetTransformHierarchyChangeDispatch();
    int moved = d.RegisterSystem("moved", kHierarchyChangeMovedHierarchy, &RecordHierarchy<1>);
    int children = d.RegisterSystem("children", kHierarchyChangeChildren, &RecordHierarchy<2>);
    int parent = d.RegisterSystem("parent", kHierarchyChangeParent, &RecordHierarchy<4>);
    int destroyed = d.RegisterSystem("destroyed", kHierarchyChangeDestroyed, &RecordHierarchy<8>);
    Family f;
    Transform* other = MakeTransform("other");
    Transform* otherChild = MakeTransform("otherChild");
    otherChild->SetParent(other);
    // Fill the target block exactly.
    std::vector<Transform*> fillers;
    // Each filler takes one slot. If an attach grows the block, the loop goes on until the used
    // count meets the capacity again; the growth check further down depends on a full block.
    while (other->GetTransformAccess().hierarchy->subtreeCount[0] < other->GetTransformAccess().hierarchy->capacity)
    {
        fillers.push_back(MakeTransform("filler"));
        fillers.back()->SetParent(other);
    }
    std::vector<Transform*> interested{f.p, f.c1, f.c2, f.g, other, otherChild};
    interested.insert(interested.end(), fillers.begin(), fillers.end());
    for (Transform* t : interested)
        for (int s : {moved, children, parent, destroyed})
            d.SetSystemInterested(t->GetTransformAccess(), s, true);
    using Calls = std::vector<std::pair<uint32_t, Transform*>>;

    // Within one hierarchy: parent changed only, then children changed up
    // both parents' chains.
    s_HierarchyCalls.clear();
    // p tops both chains, so it is reported twice: once going up from the old parent c2 and once
    // from the new parent c1. Repeats are not merged.
    f.g->SetParent(f.c1);
    EXPECT_EQ(s_HierarchyCalls, (Calls{{4, f.g}, {2, f.c2}, {2, f.p}, {2, f.c1}, {2, f.p}}));

    // Across hierarchies: moved and parent changed for the whole subtree.
    // The target is exactly full: it grows first to twice the need and
    // reports its own transforms as moved.
    const uint32_t used = other->GetTransformAccess().hierarchy->subtreeCount[0];
    s_HierarchyCalls.clear();
    f.c1->SetParent(otherChild);
    Calls expected{{1, other}, {1, otherChild}};
    for (Transform* t : fillers)
        expected.push_back({1, t});
    const Calls rest{{1, f.c1}, {1, f.g}, {4, f.c1}, {4, f.g}, {2, f.p}, {2, otherChild}, {2, other}};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(s_HierarchyCalls, expected);
    // c1 brings g along, so the need is used + 2. With 10 slots in use the new capacity would be 2
    // * 12 = 24.
    EXPECT_EQ(other->GetTransformAccess().hierarchy->capacity, 2 * (used + 2));

    // Destroying a subtree reports it, then the parent's chain.
    s_HierarchyCalls.clear();
    f.c1->RemoveFromHierarchyOnDestroy();
    EXPECT_EQ(s_HierarchyCalls, (Calls{{8, f.c1}, {8, f.g}, {2, otherChild}, {2, other}}));
    EXPECT_EQ(f.c1->GetHierarchyUnchecked(), nullptr);
    EXPECT_EQ(f.g->GetHierarchyUnchecked(), nullptr);
    ExpectHierarchyConsistent(other);
    // Reattach the detached pair so the fixtures can be torn down normally.
    f.c1->SetParentPointerInternal(nullptr);
    RebuildHierarchyFromTree(f.c1);
    DestroyTree(f.c1);
    for (int* s : {&moved, &children, &parent, &destroyed})
        d.UnregisterSystem(*s);
    DestroyTree(other);
}

TEST(TransformChangeDispatchTest, PerClassInterestFollowsComponents)
{
    // The system is tied to a component type, so this test never calls SetSystemInterested: a
    // transform gains the interest through its game object having a MarkerComponent.
    int marker = Changes().RegisterSystemForType("marker", TypeOf<MarkerComponent>(), KindBit(kTransformChangePosition));
    Transform* with = MakeTransform("with");
    Transform* without = MakeTransform("without");
    // Rebuilt with the component present: interested at once.
    ReleaseHierarchy(with);
    with->GetGameObjectPtr()->AppendComponentNoAwake(static_cast<Zeruz::Component*>(
        Object::Produce(TypeOf<MarkerComponent>(), TypeOf<MarkerComponent>(), 0, kMemBaseObject, kCreateObjectDefault)));
    RebuildHierarchyFromTree(with);
    EXPECT_TRUE(Changes().IsSystemInterested(with->GetTransformAccess(), marker));
    EXPECT_FALSE(Changes().IsSystemInterested(without->GetTransformAccess(), marker));
    with->SetLocalPosition(Vector3f(1, 1, 1));
    without->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(Swept(marker), (std::multiset<Transform*>{with}));
    // Removing the component drops the interest and any pending bit.
    with->SetLocalPosition(Vector3f(2, 1, 1));
    Zeruz::Component* m = with->GetGameObjectPtr()->ComponentAt(1);
    // The position write above leaves a bit pending at this point. If removal cleared just the
    // interest, the final sweep would still report a transform that no longer has the component.
    with->GetGameObjectPtr()->DropComponentEntry(1);
    DestroySingleObject(m);
    EXPECT_FALSE(Changes().IsSystemInterested(with->GetTransformAccess(), marker));
    EXPECT_TRUE(Swept(marker).empty());
    Changes().UnregisterSystem(marker);
    DestroyTree(with);
    DestroyTree(without);
}

TEST(TransformChangeDispatchTest, FilteredCopyKeepsOnlyPerClassInterest)
{
    int marker = Changes().RegisterSystemForType("marker", TypeOf<MarkerComponent>(), KindBit(kTransformChangePosition));
    int plain = Changes().RegisterSystem("plain", KindBit(kTransformChangePosition));
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    b->SetParent(a);
    for (Transform* t : {a, b})
        for (int s : {marker, plain})
            Changes().SetSystemInterested(t->GetTransformAccess(), s, true);
    // Empties the source's pending bits, so a marker bit found in the copy has to come from the
    // mask passed to CopySubtreeFiltered.
    Swept(marker);
    Swept(plain);
    TransformHierarchy* src = a->GetTransformAccess().hierarchy;
    // Sets a pending bit for plain by hand in b's slot. plain was registered without a type, and
    // the copy is expected to drop both this bit and plain's interest.
    src->changed[1] |= 1ull << plain;
    TransformHierarchy* copy = CreateTransformHierarchy(2, kMemTransform);
    int32_t first, last;
    CopySubtreeFiltered(src, 0, copy, 1ull << marker, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    const uint64_t typeSystems = Changes().GetTypeInterestSystems();
    for (int slot : {0, 1})
    {
        // Masking the source interest with the type-registered systems keeps marker and removes
        // plain.
        EXPECT_EQ(copy->interest[slot], src->interest[slot] & typeSystems);
        EXPECT_EQ(copy->changed[slot] & (1ull << plain), 0u);
        EXPECT_NE(copy->changed[slot] & (1ull << marker), 0u);
        EXPECT_EQ(copy->localTRS[slot].t, src->localTRS[slot].t);
    }
    EXPECT_EQ(copy->subtreeCount[0], 2u);
    DestroyTransformHierarchy(copy);
    Changes().UnregisterSystem(marker);
    Changes().UnregisterSystem(plain);
    DestroyTree(a);
}
}

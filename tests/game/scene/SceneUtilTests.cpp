// The scene utilities over prefabs the data builder made: the hierarchy
// searches and their edge cases, wrapping and instantiation, hide flags
// down to a grandchild's mesh, the node colours and the node pool, the
// layer mask of the level geometry, and searches that allocate nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/scene/SceneFixture.h"
#include "tests/support/CollectorBytes.h"

namespace sceneutiltest
{
using namespace Game;
using scenefixture::SceneUtilFixture;
namespace Z = ZeruzEngine;

// The alias supplies the suite name that the tests below are reported under.
typedef SceneUtilFixture SceneUtilSearch;

// Gives the text "null" for a missing object, so that results can be compared with plain strings.
std::string NameOf(Ref<Z::GameObject> go)
{
    return go != nullptr ? rt::ToUtf8(go->get_name().Get()) : std::string("null");
}

// The path of the object below the root ("" for the root, null for none).
std::string PathOf(Ref<Z::GameObject> go, Ref<Z::GameObject> root)
{
    if (go == nullptr)
        return "null";
    std::string path;
    // Climbs from the object to the root and puts each name in front: for C the path is first "C",
    // then "B/C". The root must be an ancestor of the object or the object itself, because the
    // loop ends only on reaching it.
    for (Ref<Z::Transform> t = go->get_transform(); t.Get() != root->get_transform().Get(); t = t->get_parent())
        path = NameOf(t->get_gameObject()) + (path.empty() ? "" : "/" + path);
    return path;
}

std::vector<std::string> PathsOf(Ref<List<Ref<Z::GameObject>>> list, Ref<Z::GameObject> root)
{
    // Keeps the list's order and its duplicates, since both are part of what the list searches are
    // tested for.
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        out.push_back(PathOf(list->get_Item(i), root));
    return out;
}

TEST_F(SceneUtilSearch, SingleSearchesFollowTheHierarchyListAndTheDescendantWalk)
{
    Ref<Z::GameObject> root = Instance("Prefabs/Level");
    // Read from the instance, because a copy need not carry the prefab's exact name.
    const std::string rootName = NameOf(root);
    const struct
    {
        const char* what;
        std::string name;
        bool inactive;
        // This search compares plain names, the root's included, so "B/C" finds nothing. For "X"
        // it visits A's subtree before A's siblings, which is why A/X wins even when inactive
        // objects count.
        const char* byName;      // FindChildByName
        // This search takes a path and leaves the root out. For "X" it settles on the direct
        // child; when that child is inactive and inactive objects are not wanted, the result is
        // null and the search does not go on to A/X.
        const char* descendant;  // FindDescendant
    } cases[] = {
        {"the root's own name", rootName, false, "", "null"},
        {"a child", "A", false, "A", "A"},
        {"a two-level path", "B/C", false, "null", "B/C"},
        // The inactive child X comes first under the root, the active A/X
        // only in the depth-first list.
        {"inactive child and active grandchild", "X", false, "A/X", "null"},
        {"the same with inactive objects", "X", true, "A/X", "X"},
        {"no such name", "Nobody", true, "null", "null"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PathOf(SceneUtil::FindChildByName(root, Str(c.name.c_str()), c.inactive), root), c.byName) << c.what;
        EXPECT_EQ(PathOf(m_Util->FindDescendant(root, Str(c.name.c_str()), c.inactive), root), c.descendant) << c.what;
    }
    EXPECT_EQ(PathOf(m_Util->FindChildWithTag(root, Str("Pickup"), false), root), "B/C");
    // A and the inactive X both carry this tag; A is the active one.
    EXPECT_EQ(PathOf(m_Util->FindChildWithTag(root, Str("Obstacle"), false), root), "A");
    EXPECT_EQ(PathOf(m_Util->FindChildWithLayer(root, scenefixture::kEffectsLayer, false), root), "A/X");
    // No object in the prefab is on layer 31, so even with inactive objects included the search
    // comes back empty.
    EXPECT_EQ(PathOf(m_Util->FindChildWithLayer(root, 31, true), root), "null");
    // C holds the only mesh filter in the hierarchy, so the component's owner identifies the
    // match.
    Ref<Z::Component> filter = m_Util->FindComponentInChildren(root, Z::TypeOf<Z::MeshFilter>(), false);
    ASSERT_NE(filter.Get(), nullptr);
    EXPECT_EQ(PathOf(filter->get_gameObject(), root), "B/C");
}

TEST_F(SceneUtilSearch, ListSearchesAppendInHierarchyOrderAndNeverClear)
{
    Ref<Z::GameObject> root = Instance("Prefabs/Level");
    Ref<List<Ref<Z::GameObject>>> found = rt::New<List<Ref<Z::GameObject>>>();
    m_Util->FindChildrenWithTag(root, Str("Obstacle"), found, true);
    // The repeated call must add the same two objects again, which shows that a search appends to
    // the caller's list and does not clear it or drop duplicates.
    m_Util->FindChildrenWithTag(root, Str("Obstacle"), found, true);
    EXPECT_EQ(PathsOf(found, root), (std::vector<std::string>{"A", "X", "A", "X"}));

    found->Clear();
    m_Util->FindChildrenWithTag(root, Str("Obstacle"), found, false);
    m_Util->FindChildrenWithLayer(root, scenefixture::kTrackLayer, found, false);
    m_Util->FindChildrenNameContains(root, Str("X"), found, true);
    m_Util->FindChildrenWithTag(root, Str("Pickup"), found, false);
    // By call: the active Obstacle gives A, the Track layer gives A and B/C, names containing X
    // give A/X and X, and Pickup gives B/C. That makes 1 + 2 + 2 + 1 = 6 entries.
    EXPECT_EQ(PathsOf(found, root), (std::vector<std::string>{"A", "A", "B/C", "A/X", "X", "B/C"}));
    // Nothing matching leaves the list as it was.
    m_Util->FindChildrenNameContains(root, Str("Q"), found, true);
    EXPECT_EQ(found->get_Count(), 6);

    Ref<List<Ref<SceneNode>>> nodes = rt::New<List<Ref<SceneNode>>>();
    m_Util->FindNodesWithTag(root, Str("Obstacle"), nodes, true);
    ASSERT_EQ(nodes->get_Count(), 2);
    // The second node is the inactive X, so nodes come in the same order as the objects did above.
    EXPECT_EQ(PathOf(nodes->get_Item(1)->m_hGameObject, root), "X");
    EXPECT_EQ(SceneUtil::s_hSearchList->get_Count(), 0) << "the scratch list is emptied";
    // An unchanged capacity means that the searches so far fitted into the list's first
    // allocation.
    EXPECT_EQ(SceneUtil::s_hNameSearchList->get_Capacity(), SceneUtil::kSearchListCapacity);
}

TEST_F(SceneUtilSearch, WrappingPlacesExactlyTheLocalTransformAskedFor)
{
    Ref<Z::GameObject> root = Instance("Prefabs/Level");
    Ref<Z::GameObject> b = SceneUtil::FindChildByName(root, Str("B"), false);
    Ref<Z::GameObject> quad = Instance("Prefabs/Quad");
    // The vectors are local position, local scale and rotation in degrees, all relative to B.
    Ref<SceneNode> node = m_Util->WrapNode(quad, b, Z::Vector3(1, 2, 3), Z::Vector3(2, 2, 2), Z::Vector3(0, 90, 0));
    ASSERT_NE(node.Get(), nullptr);
    Z::Transform* t = quad->get_transform().Get();
    EXPECT_EQ(t->get_parent().Get(), b->get_transform().Get());
    const Z::Vector3 local = t->get_localPosition();
    EXPECT_EQ(local.x, 1.0f);
    EXPECT_EQ(local.y, 2.0f);
    EXPECT_EQ(local.z, 3.0f);
    EXPECT_EQ(t->get_localScale().x, 2.0f);
    // Under B at (5, 3, 0) in the world.
    EXPECT_NEAR(t->get_position().x, 6.0f, 1e-5f);
    // Parent and local position add up, as no ancestor is rotated or scaled: (5, 3, 0) + (1, 2, 3)
    // gives x = 6 and y = 5.
    EXPECT_NEAR(t->get_position().y, 5.0f, 1e-5f);
    // A turn of 90 degrees about y is the quaternion whose y is sin(45 degrees), the square root
    // of 0.5, about 0.7071.
    EXPECT_NEAR(node->m_hTransformState->m_rotation.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(node->m_localPosition.y, 2.0f);
    EXPECT_EQ(node->m_localScale.z, 2.0f);
    // The quad's mesh bounds: x -4..1, y 0..2, z 0..3.
    EXPECT_NEAR(node->m_boundsMin.x, -4.0f, 1e-6f);
    // The bounds are those of the mesh itself. With the node's scale of 2 applied, the largest z
    // would be 6 and not 3.
    EXPECT_NEAR(node->m_boundsMax.z, 3.0f, 1e-6f);
    EXPECT_NE(node->m_hRenderer.Get(), nullptr);

    // Existing objects are wrapped where they are.
    Ref<SceneNode> existing = m_Util->FindNode(root, Str("B"), false);
    ASSERT_NE(existing.Get(), nullptr);
    EXPECT_EQ(existing->m_localPosition.y, 3.0f);
    EXPECT_EQ(existing->m_hTransformState->m_position.y, 3.0f);
    // B has neither a mesh filter nor a renderer, so those fields stay null and the bounds stay at
    // zero. Wrapping still succeeds.
    EXPECT_EQ(existing->m_hMesh.Get(), nullptr);
    EXPECT_EQ(existing->m_hRenderer.Get(), nullptr);
    EXPECT_EQ(existing->m_boundsMax.x, 0.0f);
    // A search that matches nothing gives a null node, not a node without an object.
    EXPECT_EQ(m_Util->FindNode(root, Str("Nobody"), true).Get(), nullptr);
    EXPECT_EQ(m_Util->WrapByName(Str("Nobody here")).Get(), nullptr);

    Ref<SceneNode> created = m_Util->CreateNode(Str("Made"), b);
    EXPECT_EQ(created->m_hTransform->get_parent().Get(), b->get_transform().Get());
    EXPECT_EQ(created->m_hTransform->get_localPosition().x, 0.0f);
    // A created node sits at its parent's origin, so its world x is the 5 that B takes from the
    // root.
    EXPECT_EQ(created->m_hTransform->get_position().x, 5.0f);
}

TEST_F(SceneUtilSearch, NamedPrefabsInstantiateAtTheIdentityWithoutParent)
{
    // This call takes the bare prefab name, without the "Prefabs/" folder that Resources::Load
    // needs.
    Ref<SceneNode> node = m_Util->InstantiateNamedPrefab(Str("Quad"));
    ASSERT_NE(node.Get(), nullptr);
    const TransformState* s = node->m_hTransformState.Get();
    EXPECT_EQ(s->m_scale.x, 1.0f);
    EXPECT_EQ(s->m_scale.y, 1.0f);
    EXPECT_EQ(s->m_position.x, 0.0f);
    // With w at 1 a unit quaternion is the identity, so this one component is enough to show that
    // there is no rotation.
    EXPECT_EQ(s->m_rotation.w, 1.0f);
    EXPECT_EQ(node->m_hTransform->get_parent().Get(), nullptr);
    EXPECT_NE(node->m_hMesh.Get(), nullptr);
    EXPECT_NE(node->m_hGameObject.Get(), Z::Resources::Load<Z::GameObject>(Str("Prefabs/Quad")).Get()) << "a copy";

    Ref<Z::GameObject> parent = rt::New<Z::GameObject>(Str("Holder"));
    // The parent is moved away from the origin so that the next checks mean something. A node that
    // kept its place in the world would have a local z of -7 here, not 0.
    parent->get_transform()->set_position(Z::Vector3(0, 0, 7));
    Ref<SceneNode> under = m_Util->InstantiateNamedPrefabUnder(Str("Quad"), parent->get_transform());
    EXPECT_EQ(under->m_hTransform->get_parent().Get(), parent->get_transform().Get());
    EXPECT_EQ(under->m_hTransform->get_localPosition().z, 0.0f);

    EXPECT_EQ(m_Util->LoadPrefab(Str("Missing")).Get(), nullptr);
    // Unlike the named-prefab calls, this one takes the full resource path, together with the
    // component's class name. A missing prefab gives null.
    EXPECT_NE(SceneUtil::GetPrefabComponent(Str("Prefabs/Quad"), Str("MeshRenderer")).Get(), nullptr);
    EXPECT_EQ(SceneUtil::GetPrefabComponent(Str("Prefabs/Missing"), Str("MeshRenderer")).Get(), nullptr);
    Ref<Z::Material> shared = m_Util->GetPrefabMaterial(Str("Quad"));
    ASSERT_NE(shared.Get(), nullptr);
    // The prefab and its instance refer to one material. Changing it through either would show on
    // both, and that is what the private copy below avoids.
    EXPECT_EQ(shared.Get(), node->m_hRenderer->get_sharedMaterial().Get());
    EXPECT_EQ(m_Util->GetPrefabMaterial(Str("Missing")).Get(), nullptr);

    // A private material copy for a node.
    Ref<Z::Material> copy = m_Util->MakeNodeMaterialUnique(node);
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), shared.Get());
    // The copy must also be put on the renderer. A copy that was only returned would leave the
    // node drawing with the shared material.
    EXPECT_EQ(node->m_hRenderer->get_sharedMaterial().Get(), copy.Get());
    EXPECT_EQ(m_Util->CloneMaterial(nullptr, node->m_hGameObject).Get(), nullptr);
}

TEST_F(SceneUtilSearch, HideFlagsAndLayersReachEveryDescendant)
{
    Ref<Z::GameObject> root = Instance("Prefabs/Level");
    m_Util->SetHideFlagsRecursively(root->get_transform(), Z::HideFlags::DontSave);
    Ref<Z::GameObject> c = m_Util->FindDescendant(root, Str("B/C"), false);
    Ref<Z::Mesh> mesh = SceneUtil::GetSharedMesh(c);
    ASSERT_NE(mesh.Get(), nullptr);
    // Reads the flags from the engine object behind the managed wrapper. The leading :: picks the
    // engine's Object class over the scripting one.
    auto flags = [](Z::Object* o) { return static_cast<::Object*>(o->m_CachedPtr)->GetHideFlags(); };
    EXPECT_EQ(flags(mesh.Get()), 52u);
    EXPECT_EQ(flags(c.Get()), 52u);
    EXPECT_EQ(flags(root.Get()), 52u);
    // C's mesh is the loaded asset and not a copy, so the flags have spread beyond this instance
    // and are taken back before the layer checks.
    m_Util->SetHideFlagsRecursively(root->get_transform(), Z::HideFlags::None);

    m_Util->SetLayerRecursively(root->get_transform(), 10);
    Ref<List<Ref<Z::GameObject>>> found = rt::New<List<Ref<Z::GameObject>>>();
    m_Util->FindChildrenWithLayer(root, 10, found, true);
    // The root counts too: Level, A, A/X, X, B and B/C make six. The inactive X has to be both
    // reached and found.
    EXPECT_EQ(found->get_Count(), 6);
}

TEST_F(SceneUtilSearch, TheGeometryMaskHoldsTheNamedLayersThatExist)
{
    EXPECT_EQ(Z::LayerMask::NameToLayer(Str("Track")), 8);
    EXPECT_EQ(Z::LayerMask::NameToLayer(Str("Walls")), 10);
    EXPECT_EQ(Z::LayerMask::NameToLayer(Str("track")), -1) << "names are exact";
    // Unknown and null names give -1, which is no valid shift count, so the mask has to leave such
    // names out. Its value below is 256 + 1024 = 1280; layer 9 exists as well, but Effects is not
    // part of the geometry.
    EXPECT_EQ(Z::LayerMask::NameToLayer(nullptr), -1);
    // Of the eight geometry layers the fixture names Track and Walls.
    EXPECT_EQ(SceneUtil::GetGeometryMask(), (1 << 8) | (1 << 10));
}

// Kept out of line so that the searches' temporaries are in their own frame.
[[gnu::noinline]] int32_t SearchMany(SceneUtil* util, Ref<Z::GameObject> root, Ref<System::String> tag, int32_t layer, Ref<System::String> path,
                                    Ref<System::String> name, Ref<List<Ref<Z::GameObject>>> out)
{
    // Each round makes four searches that count as a hit when they find something, so 250 rounds
    // give 1000 at best. The list search in the same round is not counted.
    int32_t hits = 0;
    for (int i = 0; i < 250; ++i)
    {
        hits += util->FindChildByName(root, name, false) != nullptr;
        hits += util->FindChildWithTag(root, tag, true) != nullptr;
        hits += util->FindChildWithLayer(root, layer, false) != nullptr;
        hits += util->FindDescendant(root, path, false) != nullptr;
        util->FindChildrenWithTag(root, tag, out, false);
        // Emptying the list in each round keeps it at one match, so it never has to grow.
        out->Clear();
    }
    return hits;
}

TEST_F(SceneUtilSearch, ThousandSearchesAllocateNothing)
{
    Ref<Z::GameObject> root = Instance("Prefabs/Level");
    // The strings and the list are made before the measurement, so their own allocations are not
    // charged to the searches. Room for 8 entries is plenty for the single match of each round.
    Ref<System::String> tag = Str("Pickup"), path = Str("B/C"), name = Str("C");
    Ref<List<Ref<Z::GameObject>>> out = rt::New<List<Ref<Z::GameObject>>>(8);
    // The first pass makes the wrappers of the hierarchy's objects and the
    // names they hand out.
    SearchMany(m_Util.Get(), root, tag, scenefixture::kEffectsLayer, path, name, out);
    // The baseline must come after the warm-up pass, or the wrappers made there would count as
    // allocations. The measured pass repeats the same arguments and so meets only objects that
    // already have one.
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    const int32_t hits = SearchMany(m_Util.Get(), root, tag, scenefixture::kEffectsLayer, path, name, out);
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
    // All 250 x 4 searches must succeed. Without this, searches that gave up early would also pass
    // the allocation check.
    EXPECT_EQ(hits, 1000);
}

// --- nodes ------------------------------------------------------------------------------

TEST_F(SceneUtilSearch, NodeColoursWriteTheWorkingColoursToTheMesh)
{
    Ref<SceneNode> node = m_Util->InstantiateNamedPrefab(Str("Quad"));
    EXPECT_FALSE(SceneUtil::SetNodeColor(node, 255, 0, 128)) << "no colour caches yet";
    ASSERT_TRUE(node->CacheVertexColors());
    ASSERT_EQ(node->m_hColors->get_Length(), 4);
    // The working colours and the base colours must be separate arrays, or each change of colour
    // would overwrite the values that later changes start from.
    EXPECT_NE(node->m_hColors.Get(), node->m_hBaseColors.Get());
    EXPECT_EQ(node->m_hBaseColors->data()[3].a, 1.0f) << "white without mesh colours";

    ASSERT_TRUE(SceneUtil::SetNodeColor(node, 255, 0, 128));
    // Reads the colours back from the mesh and not from the node's cache, so the check covers the
    // upload. The bytes are scaled by 255: 128 / 255 is about 0.50196.
    Ref<rt::Array<Z::Color>> onMesh = node->m_hMesh->get_colors();
    ASSERT_EQ(onMesh->get_Length(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(onMesh->data()[i].r, 1.0f);
        EXPECT_EQ(onMesh->data()[i].g, 0.0f);
        EXPECT_NEAR(onMesh->data()[i].b, 0.50196f, 1e-5f);
        EXPECT_EQ(onMesh->data()[i].a, 1.0f);
    }

    // Base alphas (1, 0.5) on the first two entries.
    node->m_hBaseColors->data()[1].a = 0.5f;
    // Relative alpha multiplies the base: 1 x 0.5 = 0.5 and 0.5 x 0.5 = 0.25. Starting from the
    // working alpha, still 1 at this point, would give 0.5 for the second entry as well. Absolute
    // alpha ignores the base and writes 0.5 to both.
    const struct
    {
        bool absolute;
        float a0, a1;
    } alphas[] = {{false, 0.5f, 0.25f}, {true, 0.5f, 0.5f}};
    for (const auto& c : alphas)
    {
        ASSERT_TRUE(SceneUtil::SetNodeAlpha(node, c.absolute, 0.5f));
        EXPECT_EQ(node->m_hColors->data()[0].a, c.a0) << c.absolute;
        EXPECT_EQ(node->m_hColors->data()[1].a, c.a1) << c.absolute;
        EXPECT_EQ(node->m_hColors->data()[1].r, 1.0f) << "rgb kept";
        EXPECT_EQ(node->m_hMesh->get_colors()->data()[1].a, c.a1);
    }
    ASSERT_TRUE(SceneUtil::SetNodeGrey(node, 0.25f));
    EXPECT_EQ(node->m_hColors->data()[2].g, 0.25f);
    // The 0.5 is left from the absolute step above, so grey must write only the three colour
    // channels.
    EXPECT_EQ(node->m_hColors->data()[1].a, 0.5f) << "alpha kept";
    ASSERT_TRUE(SceneUtil::SetNodeVertexColours(node, Z::Color(0, 1, 0, 1)));
    EXPECT_EQ(node->m_hMesh->get_colors()->data()[0].g, 1.0f);

    // A node without a mesh has no vertices to cache colours for, so the call reports false. The
    // other checks pin the defaults: no pool slot, unit scale and identity rotation.
    Ref<SceneNode> bare = rt::New<SceneNode>();
    EXPECT_FALSE(bare->CacheVertexColors());
    EXPECT_EQ(bare->m_poolSlot, -1);
    EXPECT_EQ(bare->m_localScale.y, 1.0f);
    EXPECT_EQ(bare->m_hTransformState->m_rotation.w, 1.0f);
}

TEST_F(SceneUtilSearch, APooledNodeReturnsItsObjectToItsSlotOnce)
{
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(Str("Prefabs/Quad"));
    // Four new pools in a row after whatever pools earlier tests (or an
    // earlier run of this one) registered; the node belongs to the last of
    // them.  A name registered before would hand back a pool whose parked
    // copies went with that run's scene.
    static int32_t run = 0;
    ++run;
    int32_t slots[4];
    for (int32_t i = 0; i < 4; ++i)
        slots[i] = PrefabPool::GetOrRegister(Str(("p" + std::to_string(run) + "." + std::to_string(i)).c_str()), prefab, 0);
    // Slots in a row show that all four names were new, as a name already known would have
    // returned an older slot.
    ASSERT_EQ(slots[3], slots[0] + 3);
    const int32_t slot = slots[3];
    Ref<SceneNode> node = NodePool::TakeNode();
    ASSERT_TRUE(node->m_pooled);
    // Counted after the node was taken, so it is already among the used ones. Returning it must
    // lower one count and raise the other by exactly one.
    const int32_t used = NodePool::GetUsedCount(), free = NodePool::GetFreeCount();
    Ref<Z::GameObject> copy = Instance("Prefabs/Quad");
    // The node is filled in by hand to look like one spawned from the fourth pool: it holds an
    // object and remembers the slot to return it to.
    node->m_hGameObject = copy;
    node->m_hTransform = copy->get_transform();
    node->m_poolSlot = slot;
    node->m_localPosition = Z::Vector3(4, 4, 4);
    // The first pool of the run warmed the spawn path with copies of its
    // own; only the node's slot may change here.
    int32_t parked[4];
    for (int32_t i = 0; i < 4; ++i)
        parked[i] = PrefabPool::GetPool(slots[i])->GetFreeCount();

    // Destroying a pooled node does two things: its object goes back to the pool of its slot, and
    // the node itself is wiped and returned to the node pool.
    node->Destroy();
    EXPECT_EQ(PrefabPool::GetPool(slot)->GetFreeCount(), parked[3] + 1);
    // Returned objects go to the end of the free list, so the old count is the index of the new
    // entry. It must be this very object and not another copy.
    EXPECT_EQ(PrefabPool::GetPool(slot)->m_hFree->get_Item(parked[3]).Get(), copy.Get());
    EXPECT_FALSE(copy->get_activeInHierarchy()) << "parked under the hidden root";
    // With the slot back at -1 and the object gone, the node no longer has a claim on the pool
    // entry.
    EXPECT_EQ(node->m_poolSlot, -1);
    EXPECT_EQ(node->m_hGameObject.Get(), nullptr);
    EXPECT_EQ(node->m_localPosition.x, 0.0f) << "reset by the node pool";
    EXPECT_EQ(NodePool::GetUsedCount(), used - 1);
    EXPECT_EQ(NodePool::GetFreeCount(), free + 1);

    // An unpooled node's second Destroy finds no object.
    Ref<SceneNode> plain = m_Util->WrapGameObject(Instance("Prefabs/Quad"));
    // This node has no pool slot, so its object is not parked anywhere. The node lets go of the
    // object but keeps its mesh reference.
    plain->Destroy();
    EXPECT_EQ(plain->m_hGameObject.Get(), nullptr);
    EXPECT_NE(plain->m_hMesh.Get(), nullptr) << "mesh stays";
    plain->Destroy();
    // Checked after all three Destroy calls: only the fourth pool has grown, and by one. Neither
    // call on the unpooled node may add to any of the four.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(PrefabPool::GetPool(slots[i])->GetFreeCount(), parked[i] + (i == 3 ? 1 : 0));
}
}  // namespace sceneutiltest

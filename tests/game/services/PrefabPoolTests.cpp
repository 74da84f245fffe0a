// The prefab pools over real game objects: one pool per name, level pools
// dropped and their slots reused, batches made on an empty take, the
// prefab's pose on return, the park modes of animated prefabs, tracked
// copies, pooled object lists and pooled scene nodes.
#include <gtest/gtest.h>

#include <string>

#include "game/scene/SceneNode.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace prefabpooltest
{
using namespace Game;
namespace Z = ZeruzEngine;

Ref<System::String> Str(const std::string& s)
{
    return rt::NewString(s.c_str());
}

// Names unique in the process: the pool tables are class-wide.
std::string Unique(const char* stem)
{
    static int counter = 0;
    return std::string(stem) + "-" + std::to_string(++counter);
}

// Gives the object a mesh filter and a mesh renderer but no Animator and no script, so the pool
// treats such a prefab as plain, mode 0.
Ref<Z::GameObject> Plain(const char* name)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str(name));
    go->AddComponent<Z::MeshFilter>();
    go->AddComponent<Z::MeshRenderer>();
    return go;
}

// Uses the engine's own object test: it is false for a destroyed object even while a reference to
// it is still held, which a null check on the pointer would miss.
bool Alive(Z::Object* o)
{
    return Z::Object::op_Implicit(o);
}

bool Same(Z::Vector3 a, Z::Vector3 b)
{
    return a == b;
}

TEST(PrefabPools, OneNameGivesOnePoolAndAnEmptyTakeMakesFourCopies)
{
    Ref<Z::GameObject> prefab = Plain("Spark");
    const std::string name = Unique("spark");
    // The pool table lives on between cases, so the count is compared with its value here rather
    // than with a fixed number.
    const int32_t pools = PrefabPool::GetPoolCount();
    const int32_t a = PrefabPool::CreatePool(Str(name), 0, prefab);
    const int32_t b = PrefabPool::CreatePool(Str(name), 3, prefab);
    EXPECT_EQ(a, b);
    EXPECT_EQ(PrefabPool::GetPoolCount(), pools + 1);
    Ref<PrefabPool> pool = PrefabPool::GetPool(a);
    EXPECT_EQ(PrefabPool::IndexOf(Str(name)), a);
    EXPECT_TRUE(PrefabPool::HasPool(Str(name)));
    EXPECT_EQ(PrefabPool::IndexOf(Str(Unique("never"))), -1);
    // The very first pool of the run warmed the spawn path with a batch.
    const int32_t total = pool->GetTotal();
    const int32_t free = pool->GetFreeCount();
    EXPECT_EQ(total, free);
    EXPECT_EQ(pool->GetModeValue(), 0);
    EXPECT_EQ(rt::ToUtf8(pool->m_hPrefabName.Get()), "Spark");

    for (int32_t i = 0; i < free; ++i)
        pool->Take();
    ASSERT_EQ(pool->GetFreeCount(), 0);
    // An empty pool makes kGrowBy copies and hands out one of them, so the free count is one less
    // than the batch: 4 made, 3 left.
    Ref<Z::GameObject> copy = pool->Take();
    EXPECT_EQ(pool->GetTotal(), total + PrefabPool::kGrowBy);
    EXPECT_EQ(pool->GetFreeCount(), PrefabPool::kGrowBy - 1);
    EXPECT_EQ(copy->get_transform()->get_parent().Get(), nullptr) << "handed out without a parent";
    EXPECT_TRUE(copy->get_activeInHierarchy());
    // The template hangs under the template root, inside the hidden root.
    EXPECT_FALSE(pool->GetTemplate()->get_activeInHierarchy());
    EXPECT_EQ(pool->GetTemplate()->get_transform()->get_parent().Get(), PrefabPool::s_hTemplateRoot->get_transform().Get());
    EXPECT_EQ(PrefabPool::GetPoolRoot().Get(), PrefabPool::s_hInactiveRoot.Get());
}

TEST(PrefabPools, AReturnedCopyGetsThePrefabsLocalPoseBackUnderItsHolder)
{
    Ref<Z::GameObject> prefab = Plain("Posed");
    Ref<Z::Transform> p = prefab->get_transform();
    p->set_localPosition(Z::Vector3(1.0f, 2.0f, 3.0f));
    p->set_localScale(Z::Vector3(2.0f, 0.5f, 4.0f));
    p->set_localRotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // EnsurePool takes the prefab before the count, CreatePool the count before the prefab. Both
    // give back an index for GetPool.
    Ref<PrefabPool> pool = PrefabPool::GetPool(PrefabPool::EnsurePool(Str(Unique("posed")), prefab, 1));
    Ref<Z::GameObject> copy = pool->Take();
    Ref<Z::Transform> t = copy->get_transform();
    t->set_localPosition(Z::Vector3(-7.0f, 8.0f, 9.0f));
    t->set_localScale(Z::Vector3(3.0f, 3.0f, 3.0f));
    t->set_localRotation(Z::Quaternion::Euler(30.0f, 0.0f, 45.0f));
    // Return puts the copy under the holder and writes the prefab's local pose over the changes
    // above. Position, rotation and scale were all altered, so each must be restored.
    pool->Return(copy);
    EXPECT_EQ(t->get_parent().Get(), pool->m_hHolder->get_transform().Get());
    EXPECT_TRUE(Same(t->get_localPosition(), p->get_localPosition()));
    EXPECT_TRUE(Same(t->get_localScale(), p->get_localScale()));
    EXPECT_TRUE(t->get_localRotation() == p->get_localRotation());
    // The copy is hidden through its parents alone. Its own active flag stays true, so moving it
    // out from under the parked root is enough to show it again.
    EXPECT_TRUE(copy->get_activeSelf()) << "never deactivated by the pool";
    EXPECT_FALSE(copy->get_activeInHierarchy()) << "hidden by the parked root";
    // A null copy is ignored.
    const int32_t free = pool->GetFreeCount();
    pool->Return(nullptr);
    EXPECT_EQ(pool->GetFreeCount(), free);
}

TEST(PrefabPools, LevelPoolsAreDestroyedTheirNamesReuseTheSlotAndLateReturnsAreDestroyed)
{
    Ref<Z::GameObject> prefab = Plain("LevelThing");
    const std::string name = Unique("level");
    const int32_t index = PrefabPool::EnsureLevelPool(Str(name), prefab, 2);
    Ref<PrefabPool> pool = PrefabPool::GetPool(index);
    EXPECT_TRUE(pool->IsLevelScoped());
    Ref<Z::GameObject> out = pool->Take();
    // Of the two copies one is out and one stays parked. The references are kept because the pool
    // can't be reached through its index once the level pools are cleared.
    Ref<Z::GameObject> parked = pool->m_hFree->get_Item(0);
    Ref<Z::GameObject> holder = pool->m_hHolder;
    const int32_t whole = PrefabPool::EnsurePool(Str(Unique("whole-run")), prefab, 1);

    PoolRegistry::ClearLevelPools();
    EXPECT_EQ(PrefabPool::IndexOf(Str(name)), -1);
    // The slot itself stays in the table, empty, so the old index can still be asked for and gives
    // null.
    EXPECT_EQ(PrefabPool::GetPool(index).Get(), nullptr);
    EXPECT_NE(PrefabPool::GetPool(whole).Get(), nullptr) << "a whole-run pool stays";
    // The copy was out when its pool went. The call still answers true, because it has dealt with
    // the copy by destroying it.
    EXPECT_TRUE(PrefabPool::ReturnInstance(out, index));
    // Destruction takes effect in the course of a frame, so one has to run before the objects
    // count as gone.
    behaviourtest::Frame();
    EXPECT_FALSE(Alive(parked.Get()));
    EXPECT_FALSE(Alive(holder.Get()));
    EXPECT_FALSE(Alive(out.Get())) << "returned into a destroyed pool";

    // The old name gets its old slot back with a new pool: one copy this time, not the earlier
    // two.
    EXPECT_EQ(PrefabPool::EnsureLevelPool(Str(name), prefab, 1), index);
    EXPECT_TRUE(PrefabPool::GetPool(index)->IsLevelScoped());
    EXPECT_EQ(PrefabPool::GetPool(index)->GetFreeCount(), 1);
}

TEST(PrefabPools, TrackedCopiesFindTheirPoolOnceAndUntrackedOnesAreLeftAlone)
{
    Ref<Z::GameObject> prefab = Plain("Tracked");
    const std::string name = Unique("tracked");
    const int32_t index = PrefabPool::EnsurePool(Str(name), prefab, 2);
    Ref<PrefabPool> pool = PrefabPool::GetPool(index);
    int32_t taken = -1;
    // TakeByName reports the slot and leaves it to the caller to remember it; TakeTracked keeps a
    // record, so its copy can be returned without a slot.
    Ref<Z::GameObject> byName = PrefabPool::TakeByName(Str(name), &taken);
    EXPECT_EQ(taken, index);
    Ref<Z::GameObject> tracked = PrefabPool::TakeTracked(Str(name));
    EXPECT_EQ(pool->GetFreeCount(), 0);

    // -1 means the caller knows no slot, so only a record can name the pool. This copy has none:
    // false comes back and the copy stays where it is.
    EXPECT_FALSE(PrefabPool::ReturnInstance(byName, -1));
    EXPECT_EQ(pool->GetFreeCount(), 0) << "an untracked copy returns nothing";
    EXPECT_EQ(byName->get_transform()->get_parent().Get(), nullptr);
    EXPECT_TRUE(PrefabPool::ReturnInstance(tracked, -1));
    EXPECT_EQ(pool->GetFreeCount(), 1);
    // Dropping the record keeps a second return from putting the same copy on the free list twice.
    EXPECT_FALSE(PrefabPool::ReturnInstance(tracked, -1)) << "the record went with the return";

    Ref<PooledObjectList> list = rt::New<PooledObjectList>();
    Ref<Z::GameObject> a = list->Spawn(Str(name));
    Ref<Z::GameObject> b = list->Spawn(Str(name));
    EXPECT_EQ(list->Count(), 2);
    // Removing sends the copy back to its pool and closes the gap, so b moves from index 1 to 0.
    list->Remove(a);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Get(0).Get(), b.Get());
    EXPECT_EQ(a->get_transform()->get_parent().Get(), pool->m_hHolder->get_transform().Get());
    EXPECT_EQ(gametest::Thrown([&] { list->Remove(a); }), "ArgumentOutOfRangeException");
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(b->get_transform()->get_parent().Get(), pool->m_hHolder->get_transform().Get());
}

TEST(PrefabPools, SpawnedNodesCarryTheirPoolSlotAndPoseAndGoBackOnDestroy)
{
    Ref<Z::GameObject> prefab = Plain("Noded");
    const std::string name = Unique("noded");
    const int32_t index = PrefabPool::EnsurePool(Str(name), prefab, 1);
    Ref<PrefabPool> pool = PrefabPool::GetPool(index);
    Ref<Z::GameObject> parent = rt::New<Z::GameObject>(Str("parent"));
    // An offset parent tells local from world pose: a node at local x 1 stands at world x 11, so
    // the position check below holds for the local value alone.
    parent->get_transform()->set_localPosition(Z::Vector3(10.0f, 0.0f, 0.0f));
    const int32_t used = NodePool::GetUsedCount();
    // The three vectors are local position, scale and Euler angles in degrees, in that order.
    // Scale comes before rotation.
    Ref<SceneNode> node = NodePool::SpawnNode(Str(name), parent, Z::Vector3(1.0f, 2.0f, 3.0f), Z::Vector3(2.0f, 2.0f, 2.0f), Z::Vector3(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(NodePool::GetUsedCount(), used + 1);
    EXPECT_TRUE(node->m_pooled);
    EXPECT_EQ(node->m_poolSlot, index);
    Ref<Z::Transform> t = node->m_hTransform;
    EXPECT_EQ(t->get_parent().Get(), parent->get_transform().Get());
    EXPECT_TRUE(Same(t->get_localPosition(), Z::Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(Same(t->get_localScale(), Z::Vector3(2.0f, 2.0f, 2.0f)));
    EXPECT_TRUE(t->get_localRotation() == Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    EXPECT_TRUE(Same(node->m_localPosition, Z::Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_NE(node->m_hRenderer.Get(), nullptr);
    // Fetched before Destroy, since the node goes back to its own pool and its fields can't be
    // counted on afterwards.
    Ref<Z::GameObject> copy = node->m_hGameObject;
    // Destroy gives back two things: the node to the node pool, and its object to the prefab pool
    // named by m_poolSlot.
    node->Destroy();
    EXPECT_EQ(NodePool::GetUsedCount(), used);
    EXPECT_EQ(pool->GetFreeCount(), 1);
    EXPECT_EQ(copy->get_transform()->get_parent().Get(), pool->m_hHolder->get_transform().Get());

    // Wrapping an existing object records its own pose.
    Ref<Z::GameObject> other = Plain("Wrapped");
    other->get_transform()->set_localPosition(Z::Vector3(4.0f, 5.0f, 6.0f));
    Ref<SceneNode> wrapped = NodePool::WrapObject(other);
    EXPECT_TRUE(Same(wrapped->m_hTransformState->m_position, Z::Vector3(4.0f, 5.0f, 6.0f)));
    // -1 marks an object that came from no prefab pool, so there is no pool to send it back to.
    EXPECT_EQ(wrapped->m_poolSlot, -1);
    NodePool::ReleaseNode(wrapped);
}

// A script component: a kind that may not stay active while parked.
struct ParkedScript : Z::MonoBehaviour
{
    ZERUZ_CLASS(ParkedScript, Z::MonoBehaviour, "Game.dll", "GameTests", "ParkedScript") {}
};

TEST(PrefabPools, ForeignComponentsAreFoundOnTheRootOrAnywhereBelowInactivePartsIncluded)
{
    Ref<Z::GameObject> root = Plain("Root");
    Ref<Z::GameObject> child = Plain("child");
    child->get_transform()->SetParent(root->get_transform(), false);
    Ref<Z::GameObject> hidden = Plain("hidden");
    hidden->get_transform()->SetParent(child->get_transform(), false);
    hidden->SetActive(false);
    // Transform, mesh filter and mesh renderer don't count as foreign. The second argument chooses
    // the search: false looks at the root alone, true at the whole tree.
    EXPECT_FALSE(PrefabPool::HasForeignComponents(root, false));
    EXPECT_FALSE(PrefabPool::HasForeignComponents(root, true));
    ASSERT_NE(hidden->AddComponent<ParkedScript>().Get(), nullptr);
    EXPECT_FALSE(PrefabPool::HasForeignComponents(root, false)) << "the root's own set is clean";
    EXPECT_TRUE(PrefabPool::HasForeignComponents(root, true)) << "found on an inactive grandchild";
    root->AddComponent<ParkedScript>();
    EXPECT_TRUE(PrefabPool::HasForeignComponents(root, false));
    EXPECT_EQ(PrefabPool::GetMode(root), 0) << "no Animator: plain";
}

// What parking an animated copy switches off and restoring gives back:
// mode 2 every renderer of the hierarchy, mode 3 the root's renderer and
// its direct children, each back to its captured state.
TEST(PrefabPools, SnapshotsParkAndRestoreRenderersAndChildrenByMode)
{
    for (int32_t mode : {2, 3})
    {
        SCOPED_TRACE(mode);
        Ref<Z::GameObject> copy = Plain("Animated");
        Ref<Z::GameObject> lit = Plain("lit");
        lit->get_transform()->SetParent(copy->get_transform(), false);
        Ref<Z::GameObject> dark = Plain("dark");
        dark->get_transform()->SetParent(copy->get_transform(), false);
        // The renderer is off before the snapshot is made, which is when states are captured.
        // Restore must leave it off, so it can't simply enable everything.
        dark->GetComponent<Z::MeshRenderer>()->set_enabled(false);
        Ref<Z::GameObject> off = Plain("off");
        off->get_transform()->SetParent(copy->get_transform(), false);
        off->SetActive(false);
        Ref<Z::Renderer> rootRenderer = copy->GetComponent<Z::MeshRenderer>();
        Ref<Z::Renderer> litRenderer = lit->GetComponent<Z::MeshRenderer>();
        Ref<Z::Renderer> darkRenderer = dark->GetComponent<Z::MeshRenderer>();

        Ref<PoolSnapshot> snapshot = rt::New<PoolSnapshot>(copy, mode);
        // Mode 2 collects the renderers of copy, lit, dark and off, which makes 4; mode 3 takes
        // the root's renderer alone.
        EXPECT_EQ(snapshot->m_hRenderers->get_Length(), mode == 2 ? 4 : 1) << "mode 2 includes the inactive child's";
        EXPECT_EQ(snapshot->m_hEffects.Get(), nullptr);
        snapshot->Park();
        EXPECT_TRUE(copy->get_activeSelf());
        EXPECT_FALSE(rootRenderer->get_enabled());
        EXPECT_EQ(litRenderer->get_enabled(), mode == 3) << "mode 3 leaves the children's renderers to the children";
        // Mode 2 leaves lit active with its renderer off. Mode 3 does the reverse: lit is
        // deactivated and its renderer stays enabled.
        EXPECT_EQ(lit->get_activeSelf(), mode == 2);
        EXPECT_FALSE(off->get_activeSelf());

        snapshot->Restore();
        EXPECT_TRUE(rootRenderer->get_enabled());
        EXPECT_TRUE(litRenderer->get_enabled());
        EXPECT_FALSE(darkRenderer->get_enabled()) << "its captured state";
        EXPECT_TRUE(lit->get_activeSelf());
        EXPECT_TRUE(dark->get_activeSelf());
        EXPECT_FALSE(off->get_activeSelf()) << "a child captured inactive stays so";
    }
}
}  // namespace prefabpooltest

ZERUZ_REGISTER(prefabpooltest::ParkedScript)

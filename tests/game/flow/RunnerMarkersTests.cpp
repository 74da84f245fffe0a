// The marker attachers over prefabs the data builder writes: the markers
// of a kind under two roots (inactive ones too) get their copies with
// trigger boxes, sized by the prefab's own marker for the ring kind; the
// copies keep no marker and the flag kind drops the marker's preview.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/probes/TriggerZone.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using namespace Game;

// The ring's marker sizes its boxes 3; both prefabs stand 0.5 above their
// marker.
const char kMarkers[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
object 13 ResourceManager
resource prefabs/markers/ring 1:1
resource prefabs/markers/flag 1:4
object 1140 MonoScript
name TriggerMarkerB
class TriggerMarkerB
namespace Game
assembly Game.dll
object 1141 MonoScript
name TriggerMarkerC
class TriggerMarkerC
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 1 GameObject
name Ring
active 1
component 2
component 3
object 2 Transform
position 0 0.5 0
object 3 MonoBehaviour
script 1:1140
enabled 1
field m_fSize 3
object 4 GameObject
name Flag
active 1
component 5
component 6
object 5 Transform
position 0 0.5 0
object 6 MonoBehaviour
script 1:1141
enabled 1
)";

// Loads the prefabs described above through the scene fixture, after making the physics classes
// known to the scripting side.
class RunnerMarkers : public SceneUtilFixture
{
protected:
    const char* Description() const override { return kMarkers; }
    // The script assets load with the managers, before the prefabs.
    void SetUp() override
    {
        // The trigger boxes are physics components: their module's classes
        // join the scripting domain once.
        MonoManager& scripts = GetMonoManager();
        // The script manager outlives a single test, so a second SetUp finds the module already
        // listed and must not add it twice.
        bool joined = false;
        for (const core::string& name : scripts.m_AssemblyNames)
            joined = joined || name == "ZeruzEngine.PhysicsModule.dll";
        if (!joined)
        {
            // Names and types are parallel lists matched by index, so both grow together, and
            // AwakeFromLoad runs only once they agree.
            scripts.m_AssemblyNames.push_back(core::string("ZeruzEngine.PhysicsModule.dll", kMemString));
            scripts.m_AssemblyTypes.push_back(2);
            scripts.AwakeFromLoad(0);
        }
        SceneUtilFixture::SetUp();
        // Resolves the two MonoScript objects by their ids in the text above. This loads them
        // ahead of the prefabs, whose components refer to them, and stops the test early if one
        // cannot be found.
        for (int32_t id : {1140, 1141})
            ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", id)), nullptr) << id;
    }
    // A null parent leaves the object at the top of the hierarchy. With a parent, the false keeps
    // the local pose, so a new child sits exactly on its parent.
    static Ref<Z::GameObject> Child(Ref<Z::GameObject> parent, const char* name)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str(name));
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform(), false);
        return go;
    }
};

// Three markers are spread over two roots, one of them inactive and nested inside another, to show
// that the search goes down the whole tree and takes hidden objects too.
TEST_F(RunnerMarkers, EveryMarkerUnderEitherRootGetsTwoCopiesWithBoxesOfThePrefabsSize)
{
    Ref<Z::GameObject> root1 = Child(nullptr, "Root1");
    Ref<Z::GameObject> first = Child(root1, "First");
    first->get_transform()->set_position(Z::Vector3(4.0f, 0.0f, 20.0f));
    first->AddComponent<TriggerMarkerB>();
    Ref<Z::GameObject> hidden = Child(first, "Hidden");
    hidden->AddComponent<TriggerMarkerB>();
    // Hidden after its marker is added; the attacher must still find it and give it copies.
    hidden->SetActive(false);
    Ref<Z::GameObject> root2 = Child(nullptr, "Root2");
    Ref<Z::GameObject> third = Child(root2, "Third");
    third->AddComponent<TriggerMarkerB>();
    // No marker of the first kind anywhere: nothing.
    EXPECT_EQ(LevelRunner::AttachMarkersA(root1, root2, false), nullptr);

    Ref<MarkerSet> set = LevelRunner::AttachMarkersB(root1, root2, false);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_hMarkers->get_Count(), 3);
    // The expected order is the first root before the second, and a parent before its child.
    const Ref<Z::GameObject> expected[] = {first, hidden, third};
    for (int32_t m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(m);
        Ref<MarkerAttachment> record = set->m_hMarkers->get_Item(m);
        EXPECT_EQ(record->m_hMarker, expected[m]);
        ASSERT_EQ(record->m_hInstances->get_Count(), 2);
        ASSERT_EQ(record->m_hTriggers->get_Count(), 2);
        for (int32_t c = 0; c < 2; ++c)
        {
            Ref<Z::GameObject> instance = record->m_hInstances->get_Item(c);
            Ref<Z::GameObject> trigger = record->m_hTriggers->get_Item(c);
            EXPECT_EQ(instance->get_transform()->get_parent(), expected[m]->get_transform());
            // The copy keeps the prefab's own offset of 0.5 above its marker, which puts the first
            // one at 4, 0.5, 20 in the world.
            EXPECT_EQ(instance->get_transform()->get_localPosition(), Z::Vector3(0.0f, 0.5f, 0.0f));
            EXPECT_EQ(instance->GetComponent<TriggerMarkerB>(), nullptr) << "a copy is no marker";
            EXPECT_EQ(trigger->get_transform()->get_parent(), instance->get_transform());
            EXPECT_EQ(rt::ToUtf8(trigger->get_name().Get()), RunnerLists::kMarkerTriggerName);
            EXPECT_EQ(trigger->get_transform()->get_localPosition(), Z::Vector3(0.0f, 0.0f, 0.0f));
            // The prefab's m_fSize of 3 sets the width and height, while the depth stays a thin
            // 0.1. The scene's markers set no size of their own, so the 3 can only come from the
            // prefab.
            EXPECT_EQ(trigger->get_transform()->get_localScale(), Z::Vector3(3.0f, 3.0f, 0.1f));
            EXPECT_NE(trigger->GetComponent<Z::BoxCollider>(), nullptr);
            EXPECT_NE(trigger->GetComponent<TriggerZone>(), nullptr);
        }
    }
    // The first marker's copies sit on it in the world.
    EXPECT_EQ(set->m_hMarkers->get_Item(0)->m_hInstances->get_Item(0)->get_transform()->get_position(), Z::Vector3(4.0f, 0.5f, 20.0f));
    // The markers are still the three the level authored.
    EXPECT_EQ(root1->GetComponentsInChildren<TriggerMarkerB>(true)->get_Length(), 2);
    // Had the copies kept their marker component, each marker would count two more: 3 here instead
    // of 1, and 6 under the first root instead of 2.
    EXPECT_EQ(root2->GetComponentsInChildren<TriggerMarkerB>(true)->get_Length(), 1);
}

// Only the second root is given; a null first root has to be accepted and skipped.
TEST_F(RunnerMarkers, AFlagMarkerGetsOneUnitBoxAndLosesItsPreviewMesh)
{
    Ref<Z::GameObject> root = Child(nullptr, "Root");
    Ref<Z::GameObject> marker = Child(root, "Flag");
    marker->AddComponent<TriggerMarkerC>();
    // The filter and renderer are the marker's preview. They are put on the scene's marker and not
    // on the prefab, so their removal below is the attacher's work on the original object.
    marker->AddComponent<Z::MeshFilter>();
    marker->AddComponent<Z::MeshRenderer>();
    Ref<MarkerSet> set = LevelRunner::AttachMarkersC(nullptr, root, false);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_hMarkers->get_Count(), 1);
    Ref<MarkerAttachment> record = set->m_hMarkers->get_Item(0);
    // This kind gets a single copy per marker where the ring kind gets two, and with no size field
    // in its prefab the box is 1 in all three directions.
    ASSERT_EQ(record->m_hInstances->get_Count(), 1);
    EXPECT_EQ(record->m_hTriggers->get_Item(0)->get_transform()->get_localScale(), Z::Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(record->m_hInstances->get_Item(0)->GetComponent<TriggerMarkerC>(), nullptr);
    EXPECT_EQ(marker->GetComponent<Z::MeshRenderer>(), nullptr);
    EXPECT_EQ(marker->GetComponent<Z::MeshFilter>(), nullptr);
    // Only the preview components go. The marker component has to survive on the level's object
    // even though it is taken off the copy.
    EXPECT_NE(marker->GetComponent<TriggerMarkerC>(), nullptr) << "the marker itself stays";
}
}  // namespace
}  // namespace scenefixture

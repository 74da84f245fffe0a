// The physics world through the player loop on the virtual clock: bodies
// falling onto colliders of scenes written by the data builder, the
// messages scripts get, and the rules of colliders, rigidbodies and the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Collision.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace physicstest
{
// Turns a script call into an event such as "Box.OnCollisionEnter(Floor)". The native behaviour is
// null once its object is gone, and the entry then starts with "<destroyed>" instead of crashing
// the test.
void ReachedPhysicsMessage(void* cachedPtr, const char* message)
{
    MonoBehaviour* b = static_cast<MonoBehaviour*>(cachedPtr);
    Record(std::string(b != nullptr ? b->GetName() : "<destroyed>") + "." + message);
}

// "<receiver>.<message>(<other object>)": the other side of the contact as
// the Collision names it, and "!" when a contact point does not start at
// the receiver's own collider.
std::string DescribeCollision(void* cachedPtr, const rt::Ref<ZeruzEngine::Collision>& c)
{
    MonoBehaviour* self = static_cast<MonoBehaviour*>(cachedPtr);
    if (c == nullptr || self == nullptr)
        return "(none)";
    // The managed collider may be null, or its native side may be; both end as a null pointer here
    // and as "?" in the text.
    Object* other = c->m_Collider != nullptr ? static_cast<Object*>(c->m_Collider->m_CachedPtr) : nullptr;
    Zeruz::Component* otherCollider = dynamic_cast<Zeruz::Component*>(other);
    std::string text = "(" + std::string(otherCollider != nullptr ? otherCollider->GetGameObject().GetName() : "?") + ")";
    // A Collision carries its contacts in one of two arrays. The legacy one is used when it
    // exists, otherwise the reused one, which may also be null and then skips the loop.
    rt::Array<ZeruzEngine::ContactPoint>* contacts = c->m_LegacyContacts != nullptr ? c->m_LegacyContacts.Get() : c->m_ReusedContacts.Get();
    // Yields a single collider, so the "!" check suits receivers that have just one.
    Collider* own = self->GetGameObject().QueryComponent<Collider>();
    // The bound is the stated contact count and not the length of the array. Each contact that
    // names another collider adds its own "!", so a test comparing exact text fails on the first
    // of them.
    for (int32_t i = 0; contacts != nullptr && i < c->m_ContactCount; ++i)
        if (own == nullptr || (*contacts)[i].m_ThisColliderInstanceID != own->GetInstanceID())
            text += "!";
    return text;
}

// Test script that notes the start and end of a contact together with the other side's name. It
// has no Stay method, which the tests rely on to show that resting contacts stay silent.
struct CollisionRecorder : ZeruzEngine::MonoBehaviour
{
    void OnCollisionEnter(rt::Ref<ZeruzEngine::Collision> c) { ReachedPhysicsMessage(m_CachedPtr, ("OnCollisionEnter" + DescribeCollision(m_CachedPtr, c)).c_str()); }
    void OnCollisionExit(rt::Ref<ZeruzEngine::Collision> c) { ReachedPhysicsMessage(m_CachedPtr, ("OnCollisionExit" + DescribeCollision(m_CachedPtr, c)).c_str()); }
    ZERUZ_CLASS(CollisionRecorder, ZeruzEngine::MonoBehaviour, "Game.dll", "PhysicsTest", "CollisionRecorder")
    {
        // The strings are the names under which the messages are found; a method not bound here
        // would not be reached by them.
        b.Method<&CollisionRecorder::OnCollisionEnter>("OnCollisionEnter").Method<&CollisionRecorder::OnCollisionExit>("OnCollisionExit");
    }
};

// Adds Stay to the inherited Enter and Exit. Attaching it to one object of a pair is enough to
// have lasting contacts reported.
struct StayRecorder : CollisionRecorder
{
    // Takes no Collision, so its event has no "(<other object>)" part and reads just
    // "Floor.OnCollisionStay".
    void OnCollisionStay() { ReachedPhysicsMessage(m_CachedPtr, "OnCollisionStay"); }
    ZERUZ_CLASS(StayRecorder, CollisionRecorder, "Game.dll", "PhysicsTest", "StayRecorder")
    {
        b.Method<&StayRecorder::OnCollisionStay>("OnCollisionStay");
    }
};

struct TriggerRecorder : ZeruzEngine::MonoBehaviour
{
    // The trigger scripts take no argument either, so their events name the receiver and the
    // message alone.
    void OnTriggerEnter() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerEnter"); }
    void OnTriggerExit() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerExit"); }
    ZERUZ_CLASS(TriggerRecorder, ZeruzEngine::MonoBehaviour, "Game.dll", "PhysicsTest", "TriggerRecorder")
    {
        b.Method<&TriggerRecorder::OnTriggerEnter>("OnTriggerEnter").Method<&TriggerRecorder::OnTriggerExit>("OnTriggerExit");
    }
};

// Kept apart from its base for the same reason as StayRecorder: whether a Stay method exists is
// itself part of what a test can vary.
struct TriggerStayRecorder : TriggerRecorder
{
    void OnTriggerStay() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerStay"); }
    ZERUZ_CLASS(TriggerStayRecorder, TriggerRecorder, "Game.dll", "PhysicsTest", "TriggerStayRecorder")
    {
        b.Method<&TriggerStayRecorder::OnTriggerStay>("OnTriggerStay");
    }
};
}  // namespace physicstest
// The registrations stand at global scope with qualified names, which is why the namespace is
// closed above and opened again below.
ZERUZ_REGISTER(physicstest::CollisionRecorder)
ZERUZ_REGISTER(physicstest::StayRecorder)
ZERUZ_REGISTER(physicstest::TriggerRecorder)
ZERUZ_REGISTER(physicstest::TriggerStayRecorder)

namespace physicstest
{
namespace
{
// Returns the first object with exactly this name, or null. Names are not unique to the engine, so
// a scene under test should use each one once.
GameObject* FindPhysicsObject(const char* name)
{
    std::vector<Object*> all;
    Object::FindObjectsOfType(TypeOf<GameObject>(), all);
    for (Object* o : all)
        if (std::string(name) == o->GetName())
            return static_cast<GameObject*>(o);
    return nullptr;
}

// Compares whole entries, so "Box.OnCollisionEnter" does not count "Box.OnCollisionEnter(Floor)".
size_t CountEvents(const std::string& entry)
{
    size_t n = 0;
    for (const std::string& e : Events())
        n += e == entry;
    return n;
}

std::string SortedEvents()
{
    // Sorts a copy; the shared list keeps the order of arrival.
    std::vector<std::string> events = Events();
    std::sort(events.begin(), events.end());
    std::string out;
    for (const std::string& e : events)
        out += (out.empty() ? "" : " ") + e;
    return out;
}

class PhysicsSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The thread running the test is declared the main thread before any manager is made.
        RecordMainThreadID();
        CreateFileSystem();
        // Rooted at the temporary directory, the same one BuildAndLoad writes its data to, so the
        // level is found by its bare file name.
        CreatePersistentManager(m_Dir.Path());
        // Called for its side effect only: the first access brings the scene manager into being.
        GetSceneManager();
        ResetWorld();
    }
    void TearDown() override
    {
        // The preload manager goes before the scenes and managers it could still be working with.
        DestroyPreloadManager();
        ResetWorld();
        if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
            while (scenes->GetSceneCount() > 0)
            {
                // Takes index 0 again and again because RemoveScene shortens the list; without
                // that call the loop would not end.
                RuntimeScene* scene = scenes->GetSceneAt(0);
                scenes->UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
                scenes->RemoveScene(scene);
            }
        // The three managers go in the reverse of the order SetUp made them, since the later ones
        // build on the earlier.
        DestroySceneManager();
        DestroyPersistentManager();
        DestroyFileSystem();
    }

    RuntimeScene* BuildAndLoad(const std::string& description)
    {
        std::string error;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
        // After a failed build the load is still tried, so callers check the result for null.
        EXPECT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
        SceneLoadParameters p;
        // Additive loading leaves the objects made before it in the world, which the kept collider
        // of the material test depends on.
        p.mode = kSceneLoadAdditive;
        return GetSceneManager().LoadScene("Assets/Scenes/Level.zeruz", "level0", "", GUID(), 0, p);
    }

    zeruz_test::TempDir m_Dir;
};

// A unit box with a rigidbody, its bottom `gap` above a static floor.
std::string FallingBoxScene(float gap)
{
    char box[64];
    // The box is 1 high and placed by its centre, so its bottom lies at the gap: 5 gives a centre
    // at y = 5.5. The floor's centre at -0.5 with height 1 puts its top at y = 0.
    snprintf(box, sizeof(box), "position 0 %g 0\n", 0.5 + gap);
    // Objects 1 to 3 form the floor, 4 to 7 the box. The floor has no rigidbody and therefore
    // stays put; the component lines refer to objects by these numbers.
    return std::string("file level0\n") +
           "object 1 GameObject\nname Floor\nactive 1\ncomponent 2\ncomponent 3\n"
           "object 2 Transform\nposition 0 -0.5 0\n"
           "object 3 BoxCollider\nsize 20 1 20\n"
           "object 4 GameObject\nname Box\nactive 1\ncomponent 5\ncomponent 6\ncomponent 7\n"
           "object 5 Transform\n" + box +
           "object 6 BoxCollider\n"
           "object 7 Rigidbody\nmass 1\n";
}

TEST_F(PhysicsSceneTest, ABoxFallsLandsRestsAndSleepsWithMessagesOnBothObjects)
{
    const float gap = 5.0f;
    ASSERT_NE(BuildAndLoad(FallingBoxScene(gap)), nullptr);
    GameObject* box = FindPhysicsObject("Box");
    GameObject* floor = FindPhysicsObject("Floor");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(floor, nullptr);
    Rigidbody* body = box->QueryComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetActor(), nullptr);
    ASSERT_NE(box->QueryComponent<BoxCollider>()->GetShape(), nullptr);
    EXPECT_EQ(box->QueryComponent<BoxCollider>()->GetShape()->getActor(), body->GetActor()) << "the box's collider sits on its body";
    // The scripts are attached before the first frame, so the first contact can't be missed.
    AddScript(*box, rt::ClassOf<CollisionRecorder>());
    AddScript(*floor, rt::ClassOf<CollisionRecorder>());

    LogCapture log;
    // Free fall from rest: t = sqrt(2 * 5 / 9.81), about 1.01 s or between 50 and 51 frames.
    const float expected = std::sqrt(2.0f * gap / 9.81f);
    int landedFrame = -1;
    // Stops at the first contact, and gives up after 150 frames, 3 seconds on the virtual clock,
    // so a box that falls through ends the test instead of hanging it.
    for (int frame = 1; frame <= 150 && landedFrame < 0; ++frame)
    {
        Frame();
        if (CountEvents("Box.OnCollisionEnter(Floor)") > 0)
            landedFrame = frame;
    }
    ASSERT_GT(landedFrame, 0) << "the box never touched the floor";
    // The tolerance of 0.04 s around 1.01 s admits frames 49 to 52. It leaves room for the
    // stepwise integration and for a contact noticed at a step's end.
    EXPECT_NEAR(landedFrame * 0.02f, expected, 0.02f + 0.02f) << "lands within a fixed step of the free-fall time";
    // The kit's pair order decides who hears first; each is told of the other.
    EXPECT_EQ(SortedEvents(), "Box.OnCollisionEnter(Floor) Floor.OnCollisionEnter(Box)");

    // Three more seconds let the box settle and its body fall asleep.
    Frames(150);
    Transform* t = box->QueryComponent<Transform>();
    EXPECT_NEAR(t->GetPosition().y, 0.5f, GetPhysicsManager().GetDefaultContactOffset()) << "rests on the floor";
    EXPECT_TRUE(body->IsSleeping());
    const physicskit::PxTransform pose = body->GetActor()->getGlobalPose();
    // Compared exactly: the transform must hold the pose the kit ended with, not one close to it.
    EXPECT_EQ(t->GetPosition(), Vector3f(pose.p.x, pose.p.y, pose.p.z));
    EXPECT_EQ(SortedEvents(), "Box.OnCollisionEnter(Floor) Floor.OnCollisionEnter(Box)") << "no Stay without a listener, no Exit while resting";

    // Lifted away: both sides hear the exit.
    t->SetPosition(Vector3f(0, 5, 0));
    // Two frames give the moved pose time to reach the kit and the lost contact time to come back
    // as a message.
    Frame();
    Frame();
    EXPECT_EQ(CountEvents("Box.OnCollisionExit(Floor)"), 1u);
    EXPECT_EQ(CountEvents("Floor.OnCollisionExit(Box)"), 1u);
    // The capture began after the level had loaded, so this covers the simulation and its
    // messages, not the loading.
    for (const LoggedEntry& e : log.Entries())
        ADD_FAILURE() << "unexpected log entry: " << e.message;
}

TEST_F(PhysicsSceneTest, StayIsReportedOnlyWhenOneSideListens)
{
    ASSERT_NE(BuildAndLoad(FallingBoxScene(0.2f)), nullptr);
    // Only the floor gets a script; the box has none, so a single listening side has to be enough.
    AddScript(*FindPhysicsObject("Floor"), rt::ClassOf<StayRecorder>());
    // Falling 0.2 takes about 0.2 s, or 10 to 11 frames, which leaves nearly 30 of the 40 for Stay
    // messages. The check asks for more than 3, as the body may fall asleep before the end.
    Frames(40);
    EXPECT_EQ(CountEvents("Floor.OnCollisionEnter(Box)"), 1u);
    EXPECT_GT(CountEvents("Floor.OnCollisionStay"), 3u);
}

// A box or sphere collider added beside a mesh renderer takes the mesh's
// local bounds, and its kit shape is made from them; beside no renderer, or
// a renderer without a mesh, it keeps its defaults.
TEST_F(PhysicsSceneTest, CollidersAddedBesideAMeshRendererFitItsLocalBounds)
{
    // Corners (1, -1, 2) and (3, 0, 6): centre (2, -0.5, 4), extents (1, 0.5, 2).
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    // The vertices only have to touch the box's limits: x runs from 1 to 3, y from -1 to 0 and z
    // from 2 to 6.
    const Vector3f corners[3] = {Vector3f(1, -1, 2), Vector3f(3, 0, 2), Vector3f(2, -0.5f, 6)};
    mesh->SetVertices(corners, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

    const struct
    {
        const char* name;
        std::vector<const char*> components;
        bool withMesh;
        Vector3f size, centre;
        // For the mesh the sphere takes the largest of the extents (1, 0.5, 2), hence 2, while the
        // box takes twice the extents, (2, 1, 4).
        float radius;
    } cases[] = {
        {"Meshed", {"Transform", "MeshFilter", "MeshRenderer"}, true, Vector3f(2, 1, 4), Vector3f(2, -0.5f, 4), 2.0f},
        {"Unmeshed", {"Transform", "MeshFilter", "MeshRenderer"}, false, Vector3f(1, 1, 1), Vector3f(0, 0, 0), 0.5f},
        {"Bare", {"Transform"}, false, Vector3f(1, 1, 1), Vector3f(0, 0, 0), 0.5f},
    };
    for (const auto& c : cases)
    {
        GameObject* go = CreateGameObjectWithHideFlags(c.name, true, 0, c.components);
        // The mesh has to be set before the colliders are added, because the bounds are taken at
        // the moment of adding.
        if (c.withMesh)
            go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        std::string error;
        BoxCollider* box = static_cast<BoxCollider*>(AddComponentChecked(*go, TypeOf<BoxCollider>(), &error));
        SphereCollider* sphere = static_cast<SphereCollider*>(AddComponentChecked(*go, TypeOf<SphereCollider>(), &error));
        ASSERT_TRUE(box != nullptr && sphere != nullptr) << error;
        EXPECT_EQ(box->GetSize(), c.size) << c.name;
        EXPECT_EQ(box->GetCenter(), c.centre) << c.name;
        EXPECT_EQ(sphere->GetRadius(), c.radius) << c.name;
        EXPECT_EQ(sphere->GetCenter(), c.centre) << c.name;
        // The kit describes a box by half its size, so (2, 1, 4) must arrive there as (1, 0.5, 2).
        const physicskit::PxVec3 half = box->GetKitHalfExtents();
        EXPECT_EQ(Vector3f(half.x, half.y, half.z), c.size * 0.5f) << c.name;
        EXPECT_FLOAT_EQ(sphere->GetKitRadius(), c.radius) << c.name;
    }
    Frame();
    // Objects go before the mesh, as the first one's filter still refers to it.
    ResetWorld();
    DestroySingleObject(mesh);
}
// With no physic material to copy, the world's default material (the kit's
// first, the default scene's) has friction 0.6 both ways and no bounce, and
// a collider without a material of its own takes it.  Unloading a level that
// leaves the default kit scene without actors makes that scene afresh (the
// gravity written into the old kit scene alone is gone), and the new scene's
// material takes the same values; a scene still holding an actor is kept.
TEST_F(PhysicsSceneTest, TheDefaultMaterialAndTheSceneMadeAfreshAfterAnUnloadThatEmptiedIt)
{
    // Asks for one material starting at index 0, the first the kit holds. The ASSERT leaves only
    // this lambda, so the test itself goes on after a failure.
    auto expectDefaultMaterial = [](const char* when) {
        physicskit::PxMaterial* material = nullptr;
        ASSERT_EQ(GetPhysicsSDK()->getMaterials(&material, 1, 0), 1u) << when;
        EXPECT_FLOAT_EQ(material->getDynamicFriction(), 0.6f) << when;
        EXPECT_FLOAT_EQ(material->getStaticFriction(), 0.6f) << when;
        EXPECT_FLOAT_EQ(material->getRestitution(), 0.0f) << when;
    };
    // Looked up anew at each use. An unload can replace the kit scene, and a pointer kept from
    // before would then dangle.
    auto defaultKitScene = [] { return GetPhysicsScene(GetPhysicsManager().GetDefaultPhysicsScene())->GetKitScene(); };
    auto unload = [](RuntimeScene* scene) {
        GetSceneManager().UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
        GetSceneManager().RemoveScene(scene);
    };
    // Both outcomes run in one test: first the level holds the only actors, then a collider
    // outside it keeps the scene occupied.
    for (const bool keepAnActor : {false, true})
    {
        // Made before the level loads, the kept collider is not the level's.
        GameObject* kept = nullptr;
        if (keepAnActor)
        {
            kept = MakeGameObject("Kept");
            std::string error;
            ASSERT_NE(AddComponentChecked(*kept, TypeOf<SphereCollider>(), &error), nullptr) << error;
        }
        RuntimeScene* level = BuildAndLoad(FallingBoxScene(1.0f));
        ASSERT_NE(level, nullptr);
        expectDefaultMaterial("loaded");
        GameObject* box = FindPhysicsObject("Box");
        ASSERT_NE(box, nullptr);
        physicskit::PxMaterial* used = nullptr;
        // Checks the material the shape really uses, which the kit's list of materials alone would
        // not show.
        ASSERT_EQ(box->QueryComponent<BoxCollider>()->GetShape()->getMaterials(&used, 1, 0), 1u);
        EXPECT_FLOAT_EQ(used->getDynamicFriction(), 0.6f) << "the collider's shape has the default material";
        Frames(3);
        // A marker: the manager's own gravity is left alone, so the value read after the unload
        // tells whether this is still the same kit scene.
        defaultKitScene()->setGravity(physicskit::PxVec3(0, 5, 0));
        unload(level);
        const physicskit::PxVec3 gravity = defaultKitScene()->getGravity();
        // A new scene takes gravity from the manager's settings, -9.81; the kept one still has the
        // 5 written above.
        EXPECT_FLOAT_EQ(gravity.y, keepAnActor ? 5.0f : -9.81f) << (keepAnActor ? "kept" : "made afresh");
        expectDefaultMaterial("after the unload");
        // Puts the settings' gravity back, since a kept scene would otherwise carry the upward
        // pull into the next frames and tests.
        const Vector3f settings = GetPhysicsManager().m_Gravity;
        defaultKitScene()->setGravity(physicskit::PxVec3(settings.x, settings.y, settings.z));
        if (kept != nullptr)
            DestroyObjectChecked(kept, true);
        Frame();
        ResetWorld();
    }
}
}  // namespace
}  // namespace physicstest

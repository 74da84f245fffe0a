// The physics world through the player loop on the virtual clock: bodies
// falling onto colliders of scenes written by the data builder, the
// messages scripts get, and the rules of colliders, rigidbodies and the step.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace physicstest
{
void ReachedPhysicsMessage(void* cachedPtr, const char* message)
{
    MonoBehaviour* b = static_cast<MonoBehaviour*>(cachedPtr);
    Record(std::string(b != nullptr ? b->GetName() : "<destroyed>") + "." + message);
}

struct CollisionRecorder : ZeruzEngine::MonoBehaviour
{
    void OnCollisionEnter() { ReachedPhysicsMessage(m_CachedPtr, "OnCollisionEnter"); }
    void OnCollisionExit() { ReachedPhysicsMessage(m_CachedPtr, "OnCollisionExit"); }
    ZERUZ_CLASS(CollisionRecorder, ZeruzEngine::MonoBehaviour, "Game.dll", "PhysicsTest", "CollisionRecorder")
    {
        b.Method<&CollisionRecorder::OnCollisionEnter>("OnCollisionEnter").Method<&CollisionRecorder::OnCollisionExit>("OnCollisionExit");
    }
};

struct StayRecorder : CollisionRecorder
{
    void OnCollisionStay() { ReachedPhysicsMessage(m_CachedPtr, "OnCollisionStay"); }
    ZERUZ_CLASS(StayRecorder, CollisionRecorder, "Game.dll", "PhysicsTest", "StayRecorder")
    {
        b.Method<&StayRecorder::OnCollisionStay>("OnCollisionStay");
    }
};

struct TriggerRecorder : ZeruzEngine::MonoBehaviour
{
    void OnTriggerEnter() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerEnter"); }
    void OnTriggerExit() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerExit"); }
    ZERUZ_CLASS(TriggerRecorder, ZeruzEngine::MonoBehaviour, "Game.dll", "PhysicsTest", "TriggerRecorder")
    {
        b.Method<&TriggerRecorder::OnTriggerEnter>("OnTriggerEnter").Method<&TriggerRecorder::OnTriggerExit>("OnTriggerExit");
    }
};

struct TriggerStayRecorder : TriggerRecorder
{
    void OnTriggerStay() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerStay"); }
    ZERUZ_CLASS(TriggerStayRecorder, TriggerRecorder, "Game.dll", "PhysicsTest", "TriggerStayRecorder")
    {
        b.Method<&TriggerStayRecorder::OnTriggerStay>("OnTriggerStay");
    }
};
}  // namespace physicstest
ZERUZ_REGISTER(physicstest::CollisionRecorder)
ZERUZ_REGISTER(physicstest::StayRecorder)
ZERUZ_REGISTER(physicstest::TriggerRecorder)
ZERUZ_REGISTER(physicstest::TriggerStayRecorder)

namespace physicstest
{
namespace
{
GameObject* FindPhysicsObject(const char* name)
{
    std::vector<Object*> all;
    Object::FindObjectsOfType(TypeOf<GameObject>(), all);
    for (Object* o : all)
        if (std::string(name) == o->GetName())
            return static_cast<GameObject*>(o);
    return nullptr;
}

size_t CountEvents(const std::string& entry)
{
    size_t n = 0;
    for (const std::string& e : Events())
        n += e == entry;
    return n;
}

class PhysicsSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RecordMainThreadID();
        CreateFileSystem();
        CreatePersistentManager(m_Dir.Path());
        GetSceneManager();
        ResetWorld();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        ResetWorld();
        if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
            while (scenes->GetSceneCount() > 0)
            {
                RuntimeScene* scene = scenes->GetSceneAt(0);
                scenes->UnloadSceneInternal(scene, kSceneUnloadDestroyEmbeddedAssets);
                scenes->RemoveScene(scene);
            }
        DestroySceneManager();
        DestroyPersistentManager();
        DestroyFileSystem();
    }

    RuntimeScene* BuildAndLoad(const std::string& description)
    {
        std::string error;
        EXPECT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
        SceneLoadParameters p;
        p.mode = kSceneLoadAdditive;
        return GetSceneManager().LoadScene("Assets/Scenes/Level.zeruz", "level0", "", GUID(), 0, p);
    }

    zeruz_test::TempDir m_Dir;
};

// A unit box with a rigidbody, its bottom `gap` above a static floor.
std::string FallingBoxScene(float gap)
{
    char box[64];
    snprintf(box, sizeof(box), "position 0 %g 0\n", 0.5 + gap);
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
    AddScript(*box, rt::ClassOf<CollisionRecorder>());
    AddScript(*floor, rt::ClassOf<CollisionRecorder>());

    LogCapture log;
    const float expected = std::sqrt(2.0f * gap / 9.81f);
    int landedFrame = -1;
    for (int frame = 1; frame <= 150 && landedFrame < 0; ++frame)
    {
        Frame();
        if (CountEvents("Box.OnCollisionEnter") > 0)
            landedFrame = frame;
    }
    ASSERT_GT(landedFrame, 0) << "the box never touched the floor";
    EXPECT_NEAR(landedFrame * 0.02f, expected, 0.02f + 0.02f) << "lands within a fixed step of the free-fall time";
    EXPECT_EQ(CountEvents("Box.OnCollisionEnter"), 1u);
    EXPECT_EQ(CountEvents("Floor.OnCollisionEnter"), 1u);
    EXPECT_EQ(CollisionSides(), (std::vector<int>{0, 1})) << "one record, sent to each side in turn";

    Frames(150);
    Transform* t = box->QueryComponent<Transform>();
    EXPECT_NEAR(t->GetPosition().y, 0.5f, GetPhysicsManager().GetDefaultContactOffset()) << "rests on the floor";
    EXPECT_TRUE(body->IsSleeping());
    const physicskit::PxTransform pose = body->GetActor()->getGlobalPose();
    EXPECT_EQ(t->GetPosition(), Vector3f(pose.p.x, pose.p.y, pose.p.z));
    EXPECT_EQ(CountEvents("Box.OnCollisionEnter"), 1u);
    EXPECT_EQ(CountEvents("Box.OnCollisionStay"), 0u) << "nobody listens to Stay";
    EXPECT_EQ(CountEvents("Box.OnCollisionExit"), 0u);

    // Lifted away: both sides hear the exit.
    t->SetPosition(Vector3f(0, 5, 0));
    Frame();
    Frame();
    EXPECT_EQ(CountEvents("Box.OnCollisionExit"), 1u);
    EXPECT_EQ(CountEvents("Floor.OnCollisionExit"), 1u);
    for (const LoggedEntry& e : log.Entries())
        ADD_FAILURE() << "unexpected log entry: " << e.message;
}

TEST_F(PhysicsSceneTest, StayIsReportedOnlyWhenOneSideListens)
{
    ASSERT_NE(BuildAndLoad(FallingBoxScene(0.2f)), nullptr);
    AddScript(*FindPhysicsObject("Floor"), rt::ClassOf<StayRecorder>());
    Frames(40);
    EXPECT_EQ(CountEvents("Floor.OnCollisionEnter"), 1u);
    EXPECT_GT(CountEvents("Floor.OnCollisionStay"), 3u);
}
}  // namespace
}  // namespace physicstest

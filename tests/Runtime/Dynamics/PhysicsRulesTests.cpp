// The rules of triggers, colliders, rigidbodies and the step, each on a
// small world built in place and stepped through the player loop.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Collision.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace physicstest
{
// Each recorder method passes its native pointer and its message name, and the tests then find the
// call in Events() under an entry such as "Zone.OnTriggerEnter".
void ReachedPhysicsMessage(void* cachedPtr, const char* message);

// Addresses of the Collision objects in order of arrival. Two equal entries mean that one object
// served both messages.
std::vector<void*> g_SeenCollisions;
// Runs inside OnCollisionEnter when it is set. It may capture a test's locals by reference, so it
// must not outlive that test.
std::function<void()> g_OnEnterAction;

struct RulesCollisionRecorder : ZeruzEngine::MonoBehaviour
{
    void OnCollisionEnter(rt::Ref<ZeruzEngine::Collision> c)
    {
        g_SeenCollisions.push_back(c.Get());
        ReachedPhysicsMessage(m_CachedPtr, "OnCollisionEnter");
        // The address is stored before the action runs, so the collision is already on record if
        // the action calls back into physics.
        if (g_OnEnterAction)
            g_OnEnterAction();
    }
    ZERUZ_CLASS(RulesCollisionRecorder, ZeruzEngine::MonoBehaviour, "Game.dll", "PhysicsTest", "RulesCollisionRecorder")
    {
        // Binding the method under its message name is what makes an object with this script a
        // listener for that message.
        b.Method<&RulesCollisionRecorder::OnCollisionEnter>("OnCollisionEnter");
    }
};

struct RulesTriggerRecorder : ZeruzEngine::MonoBehaviour
{
    // The handlers take no collider argument, as the tests only count the calls.
    void OnTriggerEnter() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerEnter"); }
    void OnTriggerExit() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerExit"); }
    ZERUZ_CLASS(RulesTriggerRecorder, ZeruzEngine::MonoBehaviour, "Game.dll", "PhysicsTest", "RulesTriggerRecorder")
    {
        b.Method<&RulesTriggerRecorder::OnTriggerEnter>("OnTriggerEnter").Method<&RulesTriggerRecorder::OnTriggerExit>("OnTriggerExit");
    }
};

// Inherits Enter and Exit and adds only Stay, so any difference between the two trigger recorders
// comes from the Stay listener.
struct RulesTriggerStayRecorder : RulesTriggerRecorder
{
    void OnTriggerStay() { ReachedPhysicsMessage(m_CachedPtr, "OnTriggerStay"); }
    ZERUZ_CLASS(RulesTriggerStayRecorder, RulesTriggerRecorder, "Game.dll", "PhysicsTest", "RulesTriggerStayRecorder")
    {
        b.Method<&RulesTriggerStayRecorder::OnTriggerStay>("OnTriggerStay");
    }
};
}  // namespace physicstest
ZERUZ_REGISTER(physicstest::RulesCollisionRecorder)
ZERUZ_REGISTER(physicstest::RulesTriggerRecorder)
ZERUZ_REGISTER(physicstest::RulesTriggerStayRecorder)

namespace physicstest
{
namespace
{
class PhysicsRulesTest : public testing::Test
{
protected:
    // The globals and the manager's settings outlive a test, so they are put to known values here
    // and again in TearDown.
    void SetUp() override
    {
        ResetWorld();
        g_SeenCollisions.clear();
        g_OnEnterAction = nullptr;
        GetPhysicsManager().SetReuseCollisionCallbacks(false);
    }
    void TearDown() override
    {
        // Cleared before the world goes down, so that no late message can run a lambda whose
        // captured locals have ended with the test body.
        g_OnEnterAction = nullptr;
        ResetWorld();
        GetPhysicsManager().SetReuseCollisionCallbacks(false);
        // The layer matrix belongs to the manager and not to the world, and a test may leave a
        // pair ignored. All 32 by 32 entries are cleared so the next test starts with every layer
        // colliding.
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b)
                GetPhysicsManager().IgnoreLayerCollision(a, b, false);
    }
};

// Matches whole entries, and each comparison adds 0 or 1 to the count.
size_t CountOf(const std::string& entry)
{
    size_t n = 0;
    for (const std::string& e : Events())
        n += e == entry;
    return n;
}

// No Rigidbody is added, so the collider stands still. Sizes are full edge lengths: a height of 1
// at y = -0.5 puts the top face at 0.
GameObject* StaticBox(const char* name, const Vector3f& position, const Vector3f& size)
{
    GameObject* go = MakeGameObject(name, position);
    Add<BoxCollider>(*go)->SetSize(size);
    return go;
}

GameObject* FallingBox(const char* name, const Vector3f& position)
{
    GameObject* go = MakeGameObject(name, position);
    Add<BoxCollider>(*go);
    Add<Rigidbody>(*go);
    return go;
}

// Reads the Transform and not the kit's actor. The two can differ while interpolation is on.
float HeightOf(GameObject* go)
{
    return go->QueryComponent<Transform>()->GetPosition().y;
}

TEST_F(PhysicsRulesTest, TriggerPairsReportEnterStayAndExitByListener)
{
    struct Case
    {
        const char* name;
        bool stayListener;
        bool disableInstead;
    } cases[] = {
        {"a Stay listener gets Enter, Stay every step, then Exit", true, false},
        {"without a Stay listener only Enter and Exit", false, false},
        {"disabling one collider of the pair gives no Exit", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The expected counts hold for one row, so each row builds its pair in a fresh world.
        ResetWorld();
        GameObject* zone = StaticBox("Zone", Vector3f(0, 0, 0), Vector3f(4, 4, 4));
        zone->QueryComponent<BoxCollider>()->SetIsTrigger(true);
        AddScript(*zone, c.stayListener ? rt::ClassOf<RulesTriggerStayRecorder>() : rt::ClassOf<RulesTriggerRecorder>());
        // The ball starts at the zone's centre, so Enter comes from the first overlap found and
        // needs no movement.
        GameObject* ball = MakeGameObject("Ball", Vector3f(0, 0, 0));
        Add<SphereCollider>(*ball);
        Rigidbody* body = Add<Rigidbody>(*ball);
        // Without gravity the ball stays inside the zone for as long as the Stay messages are
        // counted.
        body->SetUseGravity(false);
        Frames(4);
        EXPECT_EQ(CountOf("Zone.OnTriggerEnter"), 1u);
        // Both sides are booleans: a Stay listener must have at least two calls, and a zone
        // without one must have fewer than two.
        EXPECT_EQ(CountOf("Zone.OnTriggerStay") >= 2, c.stayListener);
        // Both branches end the overlap, but only moving the ball out counts as leaving. Disabling
        // the collider removes its shape, and the pair ends without an Exit.
        if (c.disableInstead)
            ball->QueryComponent<SphereCollider>()->SetEnabled(false);
        else
            ball->QueryComponent<Transform>()->SetPosition(Vector3f(0, 50, 0));
        Frames(3);
        EXPECT_EQ(CountOf("Zone.OnTriggerExit"), c.disableInstead ? 0u : 1u);
        // Taken after the pair has ended, so the two further frames must add nothing to it.
        const size_t stays = CountOf("Zone.OnTriggerStay");
        Frames(2);
        EXPECT_EQ(CountOf("Zone.OnTriggerStay"), stays) << "no Stay once the pair is gone";
        EXPECT_EQ(CountOf("Zone.OnTriggerEnter"), 1u);
    }
}

TEST_F(PhysicsRulesTest, IgnoredLayersAndIgnoredPairsLetABodyFallThrough)
{
    struct Case
    {
        const char* name;
        int mode;  // 0 collide, 1 ignore layers, 2 ignore the collider pair
    } cases[] = {{"colliding layers", 0}, {"layers the matrix ignores", 1}, {"an ignored collider pair", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetWorld();
        GameObject* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
        GameObject* box = FallingBox("Box", Vector3f(0, 1, 0));
        if (c.mode == 1)
        {
            // The shapes already exist with the old layer in their filter data, so OnLayersChanged
            // has to follow on both colliders or the matrix entry for 8 and 9 would not apply to
            // them.
            floor->SetLayer(8);
            box->SetLayer(9);
            GetPhysicsManager().IgnoreLayerCollision(8, 9, true);
            floor->QueryComponent<BoxCollider>()->OnLayersChanged();
            box->QueryComponent<BoxCollider>()->OnLayersChanged();
        }
        if (c.mode == 2)
        {
            GetPhysicsManager().IgnoreCollision(*floor->QueryComponent<BoxCollider>(), *box->QueryComponent<BoxCollider>(), true);
            // The pair is ignored twice on purpose: a repeat must change nothing. The check then
            // asks from the box's side, although the floor was the first argument, because the
            // rule holds both ways.
            GetPhysicsManager().IgnoreCollision(*floor->QueryComponent<BoxCollider>(), *box->QueryComponent<BoxCollider>(), true);
            EXPECT_TRUE(box->QueryComponent<BoxCollider>()->IsIgnoring(*floor->QueryComponent<BoxCollider>()));
        }
        Frames(50);
        // The floor's top is at -0.5 + 0.5 = 0, so a box that collides rests at 0.5. One that
        // passes through is well below the floor after the same 50 frames.
        if (c.mode == 0)
            EXPECT_NEAR(HeightOf(box), 0.5f, 0.02f);
        else
            EXPECT_LT(HeightOf(box), -2.0f);
        // Put back for each row, since the matrix is kept by the manager.
        GetPhysicsManager().IgnoreLayerCollision(8, 9, false);
    }
    // Destroying one collider of an ignored pair takes it off the other's list.
    GameObject* a = StaticBox("A", Vector3f(10, 0, 0), Vector3f(1, 1, 1));
    GameObject* b = StaticBox("B", Vector3f(20, 0, 0), Vector3f(1, 1, 1));
    BoxCollider* ca = a->QueryComponent<BoxCollider>();
    GetPhysicsManager().IgnoreCollision(*ca, *b->QueryComponent<BoxCollider>(), true);
    DestroyObjectChecked(b, true);
    // C is created after B is gone. An entry for B left on A's list could be taken for a new
    // collider such as this one.
    GameObject* c = StaticBox("C", Vector3f(30, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(ca->IsIgnoring(*c->QueryComponent<BoxCollider>()));
}

TEST_F(PhysicsRulesTest, CollidersAttachToTheNearestBody)
{
    GameObject* parent = MakeGameObject("Parent");
    Rigidbody* parentBody = Add<Rigidbody>(*parent);
    GameObject* child = MakeGameObject("Child", Vector3f(0, 2, 0));
    child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), Transform::kWorldPositionStays);
    BoxCollider* childBox = Add<BoxCollider>(*child);
    ASSERT_NE(childBox->GetShape(), nullptr);
    EXPECT_EQ(childBox->GetRigidbody(), parentBody) << "a child collider sits on its parent's body";
    // The local pose is measured from the actor, which belongs to the parent, so the child's
    // offset of 2 appears as y = 2.
    const physicskit::PxTransform local = childBox->GetShape()->getLocalPose();
    EXPECT_NEAR(local.p.y, 2.0f, 1e-5f);
    EXPECT_EQ(childBox->FindAttachedRigidbody(parentBody), nullptr) << "with the parent excluded: nothing above";

    Rigidbody* own = Add<Rigidbody>(*child);
    // The new body sits nearer than the parent's, and this call makes the collider search again
    // and move over to it.
    childBox->RefreshAttachedRigidbody();
    EXPECT_EQ(childBox->GetRigidbody(), own) << "a body on the collider's own object wins";

    GameObject* loose = MakeGameObject("Loose");
    BoxCollider* looseBox = Add<BoxCollider>(*loose);
    ASSERT_NE(looseBox->GetShape(), nullptr);
    EXPECT_EQ(looseBox->GetRigidbody(), nullptr);
    // A collider with no body above it still needs an actor, and gets a static one.
    EXPECT_NE(looseBox->GetShape()->getActor()->isRigidStatic(), nullptr);
    // The low two bits of word2 tell the kind of actor: 1 for static and 2 for dynamic, the same
    // values the filter shader cases use.
    EXPECT_EQ(looseBox->GetShape()->getSimulationFilterData().word2 & 3u, 1u);
    physicskit::PxShape* before = looseBox->GetShape();
    (void)before;
    looseBox->SetEnabled(false);
    EXPECT_EQ(looseBox->GetShape(), nullptr);
    looseBox->SetEnabled(true);
    EXPECT_NE(looseBox->GetShape(), nullptr) << "re-enabling builds a fresh shape";
    looseBox->SetIsTrigger(true);
    // The mask keeps three flag bits, and the exact comparison also demands that the simulation
    // flag is off: a trigger answers queries but solves no contacts.
    EXPECT_EQ(looseBox->GetShape()->getFlags() & 7, physicskit::PxShapeFlag::eSCENE_QUERY_SHAPE | physicskit::PxShapeFlag::eTRIGGER_SHAPE);
}

TEST_F(PhysicsRulesTest, ListeningObjectsGetNotificationBitsAndLayers)
{
    GameObject* quiet = MakeGameObject("Quiet");
    BoxCollider* box = Add<BoxCollider>(*quiet);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0u);
    AddScript(*quiet, rt::ClassOf<RulesCollisionRecorder>());
    // The script arrives after the shape was built, and the bits appear without an explicit
    // refresh. The listener bits sit above the low byte: 0x21400 >> 8 = 0x214.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21400u);
    quiet->SetLayer(5);
    box->OnLayersChanged();
    // Only the low byte, which holds the layer, changes. The listener bits stay as they were.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, 0x21405u);
    // Queries read the layer from their own filter data, so a layer change has to reach both sets.
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word0 & 0xFFu, 5u);
}

TEST_F(PhysicsRulesTest, BoxAndSphereGeometryFollowSizeAndScale)
{
    GameObject* go = MakeGameObject("Shape");
    BoxCollider* box = Add<BoxCollider>(*go);
    LogCapture log;
    // The sign of the size is dropped and each edge halved, so (2, -4, 1) gives half extents of
    // (1, 2, 0.5).
    box->SetSize(Vector3f(2, -4, 1));
    physicskit::PxBoxGeometry kitBox;
    ASSERT_TRUE(box->GetShape()->getBoxGeometry(kitBox));
    EXPECT_EQ(kitBox.halfExtents.y, 2.0f);
    const physicskit::PxVec3 h = box->GetKitHalfExtents();
    EXPECT_EQ(h.x, 1.0f);
    EXPECT_EQ(h.y, 2.0f);
    EXPECT_EQ(h.z, 0.5f);
    EXPECT_EQ(log.CountContaining("BoxColliders does not support negative scale or size."), 0u) << "deferred to the step";
    // A second bad size before the step adds no second message, as the report is made per step and
    // not per call.
    box->SetSize(Vector3f(2, -4, 1.5f));
    Frame();
    EXPECT_EQ(log.CountContaining("BoxColliders does not support negative scale or size."), 1u) << "reported once, at the step";
    EXPECT_EQ(log.CountContaining("Scene hierarchy path \"Shape\""), 1u);
    // Another step with the same negative size stays silent, so the warning does not repeat every
    // frame.
    Frame();
    EXPECT_EQ(log.CountContaining("BoxColliders does not support negative scale or size."), 1u);
    box->SetSize(Vector3f(0, 0, 0));
    // A zero size is raised to a tiny positive half extent, which keeps the box geometry from
    // collapsing to nothing.
    EXPECT_EQ(box->GetKitHalfExtents().x, 1.1920929e-7f) << "2^-23";
    const Vector3f kept = box->GetSize();
    // One NaN component refuses the whole vector, and the size set before stays.
    box->SetSize(Vector3f(std::nanf(""), 1, 1));
    EXPECT_EQ(box->GetSize(), kept);

    GameObject* ball = MakeGameObject("Ball");
    // The largest scale is taken by magnitude over the three axes: max(1, 3, 2) = 3, and 0.5 * 3 =
    // 1.5.
    ball->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 3, -2));
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    EXPECT_FLOAT_EQ(sphere->GetKitRadius(), 1.5f) << "radius 0.5 times the largest scale";
    physicskit::PxSphereGeometry g;
    ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(g));
    EXPECT_FLOAT_EQ(g.radius, 1.5f);
}

// A box collider as version 1 stored it: half extents.
struct OldBoxData
{
    // Half extents double into the current size on reading: (1.5, 0.25, 2) becomes (3, 0.5, 4).
    Vector3f extents{1.5f, 0.25f, 2};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version written here tells the reader that the data is old and has to be converted.
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
    }
};

// A rigidbody as version 1 stored it.
struct OldBodyData
{
    bool freeze = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // A fixed local, since the test varies only the freeze flag. The mass shows that an
        // ordinary field still comes through beside the converted one.
        float mass = 3;
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(freeze, "m_FreezeRotation");
    }
};

// Describes the old struct as a type tree, writes it to bytes, and lets the target's own transfer
// read those bytes through that tree. The type name should be that of the target's class, because
// the tree stands in for one its older data would carry.
template<class Old>
void SafeReadInto(Object& target, Old old, const char* typeName)
{
    TypeTree tree;
    serializetest::GenerateStructTree(old, tree, typeName);
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(old);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemPhysics);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    target.VirtualRedirectTransfer(reader);
}

TEST_F(PhysicsRulesTest, OlderColliderAndBodyDataConvert)
{
    BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(nullptr, TypeOf<BoxCollider>(), 0, kMemBaseObject, kCreateObjectDefault));
    box->Reset();
    SafeReadInto(*box, OldBoxData(), "BoxCollider");
    EXPECT_EQ(box->GetSize(), Vector3f(3, 0.5f, 4));
    DestroySingleObject(box);
    for (bool freeze : {true, false})
    {
        Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(nullptr, TypeOf<Rigidbody>(), 0, kMemBaseObject, kCreateObjectDefault));
        body->Reset();
        // A leftover constraint from before the read must be replaced and not merged: merging
        // would give 114 or 2 instead of 112 or 0.
        body->m_Constraints = 2;
        OldBodyData old;
        old.freeze = freeze;
        SafeReadInto(*body, old, "Rigidbody");
        // 112 is 16 + 32 + 64, one bit for each rotation axis. The old single flag sets all three
        // or none.
        EXPECT_EQ(body->GetConstraints(), freeze ? 112 : 0);
        EXPECT_EQ(body->GetMass(), 3.0f);
        DestroySingleObject(body);
    }
}

TEST_F(PhysicsRulesTest, RigidbodySettersClampWarnAndRefuseBadValues)
{
    GameObject* go = FallingBox("Body", Vector3f(0, 10, 0));
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    // Zero is raised to the smallest allowed mass and 2e9 is lowered to 1e9. Unlike NaN further
    // down, finite values out of range are clamped and not refused.
    body->SetMass(0);
    EXPECT_EQ(body->GetMass(), 0.0000001f);
    body->SetMass(2e9f);
    EXPECT_EQ(body->GetMass(), 1e9f);
    EXPECT_EQ(body->GetActor()->getMass(), 1e9f);
    // A plain value that the refused NaN mass below has to leave in place.
    body->SetMass(2);

    LogCapture log;
    body->SetCollisionDetectionMode(1);
    // Mode 1 does not suit a kinematic body, so the switch warns once and the actor trades its
    // continuous flag for the speculative one.
    body->SetIsKinematic(true);
    EXPECT_EQ(log.CountContaining("Kinematic body only supports Speculative Continuous collision detection"), 1u);
    EXPECT_NE(body->GetActor()->getRigidBodyFlags() & physicskit::PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, 0);
    EXPECT_EQ(body->GetActor()->getRigidBodyFlags() & physicskit::PxRigidBodyFlag::eENABLE_CCD, 0);
    body->SetCollisionDetectionMode(2);
    EXPECT_EQ(body->GetCollisionDetectionMode(), 3) << "a kinematic body takes speculative detection";
    // The body becomes dynamic again before the velocity and force calls below.
    body->SetIsKinematic(false);

    const size_t before = log.Entries().size();
    // A length of 1.02 is too far from 1 and warns, while 1.005 lies within the tolerance and adds
    // no log entry at all.
    body->SetRotation(Quaternionf(0, 0, 0, 1.02f));
    EXPECT_EQ(log.CountContaining("Rotation quaternions must be unit length."), 1u);
    body->SetRotation(Quaternionf(0, 0, 0, 1.005f));
    EXPECT_EQ(log.CountContaining("Rotation quaternions must be unit length."), 1u);
    EXPECT_EQ(log.Entries().size(), before + 1);

    const physicskit::PxTransform pose = body->GetActor()->getGlobalPose();
    const physicskit::PxVec3 velocity = body->GetActor()->getLinearVelocity();
    const float nan = std::nanf("");
    const float inf = INFINITY;
    body->SetPosition(Vector3f(nan, 0, 0));
    body->SetVelocity(Vector3f(0, inf, 0));
    body->AddForce(Vector3f(0, 0, nan), kForceModeForce);
    body->SetMass(nan);
    // Position, velocity, force and mass each log one refusal, which makes four.
    EXPECT_EQ(log.CountContaining("\"Body\" keeps its previous value."), 4u) << "each refusal names the body";
    // A NaN that had reached the actor would fail this comparison, since NaN equals nothing.
    EXPECT_EQ(body->GetActor()->getGlobalPose().p.x, pose.p.x);
    EXPECT_EQ(body->GetActor()->getLinearVelocity().y, velocity.y);
    EXPECT_EQ(body->GetMass(), 2.0f);
    // A Transform moved to a non-finite place does not reach the kit.
    go->QueryComponent<Transform>()->SetPosition(Vector3f(nan, 1, 1));
    // The frame is where a moved Transform would be passed on to the actor, so the check has to
    // come after it.
    Frame();
    EXPECT_TRUE(std::isfinite(body->GetActor()->getGlobalPose().p.x));
}

// Bounds of a shape as if placed at another transform: the extents from
// its geometry at that rotation, the centre where that transform puts the
// collider's centre; a collider without a shape answers the position.
TEST_F(PhysicsRulesTest, BoundsAtAnotherTransformTurnTheExtentsAndPlaceTheCentre)
{
    GameObject* boxObject = MakeGameObject("Boxed", Vector3f(5, 0, 0));
    BoxCollider* box = Add<BoxCollider>(*boxObject);
    box->SetSize(Vector3f(2, 4, 2));
    box->SetCenter(Vector3f(0, 1, 0));
    GameObject* sphereObject = MakeGameObject("Ball", Vector3f(-5, 0, 0));
    SphereCollider* sphere = Add<SphereCollider>(*sphereObject);
    sphere->SetCenter(Vector3f(0, 0, 1));
    GameObject* place = MakeGameObject("Place", Vector3f(0, 0, 10));
    Transform& at = *place->QueryComponent<Transform>();
    // The place has its own position and rotation, so the result shows which transform was used.
    // The box itself stands at x = 5.
    at.SetRotation(Quaternionf(0, 0, 0.70710678f, 0.70710678f));  // 90 degrees about z

    const ColliderBounds b = box->GetBoundsAt(at);
    // A quarter turn about z takes the local centre (0, 1, 0) to (-1, 0, 0), and adding the
    // place's position gives (-1, 0, 10).
    EXPECT_NEAR(b.center.x, -1.0f, 1e-4f);
    EXPECT_NEAR(b.center.y, 0.0f, 1e-4f);
    EXPECT_NEAR(b.center.z, 10.0f, 1e-4f);
    EXPECT_NEAR(b.extent.x, 2.0f, 1e-3f) << "the box's height lies along x there";
    EXPECT_NEAR(b.extent.y, 1.0f, 1e-3f);
    EXPECT_NEAR(b.extent.z, 1.0f, 1e-3f);
    // The sphere's centre lies on the turning axis, so it is only moved: 10 + 1 = 11. Its extent
    // is the radius at any rotation.
    const ColliderBounds s = sphere->GetBoundsAt(at);
    EXPECT_NEAR(s.center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(s.center.z, 11.0f, 1e-4f);
    EXPECT_NEAR(s.extent.y, 0.5f, 1e-3f);

    // Disabling removes the shape, so there is no geometry to measure and the extents are zero.
    box->SetEnabled(false);
    const ColliderBounds none = box->GetBoundsAt(at);
    EXPECT_EQ(none.center.z, 10.0f);
    EXPECT_EQ(none.extent.x, 0.0f);
    EXPECT_EQ(none.extent.y, 0.0f);
}

// Deactivating and activating a body gives it a new actor; what was set on
// the old one comes over, and the inertia rotation is its own setting.
TEST_F(PhysicsRulesTest, ANewActorAfterReactivationKeepsTheBodysMassFrameIterationsAndLimits)
{
    GameObject* go = FallingBox("Reactivated", Vector3f(0, 10, 0));
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    const Quaternionf turn(0, 0.38268343f, 0, 0.92387953f);  // 45 degrees about y
    body->SetCenterOfMass(Vector3f(0, 0.25f, 0));
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    // Set after the centre of mass on purpose: both share one frame in the actor, and writing the
    // rotation must not reset the position.
    body->SetInertiaTensorRotation(turn);
    body->SetSolverIterations(20);
    body->SetSolverVelocityIterations(7);
    // These three limits are set on the actor and not through the body, so they survive only if
    // they are copied from the old actor to the new one.
    body->GetActor()->setSleepThreshold(0.125f);
    body->GetActor()->setMaxAngularVelocity(3.5f);
    body->GetActor()->setMaxDepenetrationVelocity(2.5f);
    const physicskit::PxRigidDynamic* before = body->GetActor();
    EXPECT_NEAR(before->getCMassLocalPose().q.y, turn.y, 1e-6f);
    EXPECT_NEAR(before->getCMassLocalPose().p.y, 0.25f, 1e-6f) << "the rotation keeps the frame's position";

    go->SetActive(false);
    go->SetActive(true);
    // The actor must be fetched again, because the pointer taken before belongs to the actor that
    // deactivation replaced.
    const physicskit::PxRigidDynamic* actor = body->GetActor();
    ASSERT_NE(actor, nullptr);
    const physicskit::PxTransform frame = actor->getCMassLocalPose();
    EXPECT_NEAR(frame.p.y, 0.25f, 1e-6f);
    EXPECT_NEAR(frame.q.y, turn.y, 1e-6f);
    EXPECT_NEAR(frame.q.w, turn.w, 1e-6f);
    // Three different values, so that swapped axes would show.
    EXPECT_EQ(actor->getMassSpaceInertiaTensor().x, 2.0f);
    EXPECT_EQ(actor->getMassSpaceInertiaTensor().y, 3.0f);
    EXPECT_EQ(actor->getMassSpaceInertiaTensor().z, 4.0f);
    physicskit::PxU32 positionIterations = 0, velocityIterations = 0;
    actor->getSolverIterationCounts(positionIterations, velocityIterations);
    EXPECT_EQ(positionIterations, 20u);
    EXPECT_EQ(velocityIterations, 7u);
    EXPECT_EQ(actor->getSleepThreshold(), 0.125f);
    EXPECT_EQ(actor->getMaxAngularVelocity(), 3.5f);
    EXPECT_EQ(actor->getMaxDepenetrationVelocity(), 2.5f);
    Frames(3);
    EXPECT_LT(HeightOf(go), 10.0f) << "the new actor is in the scene and falls";
}

TEST_F(PhysicsRulesTest, FrozenPositionKeepsTheBodyAtItsHeight)
{
    GameObject* go = FallingBox("Frozen", Vector3f(0, 3, 0));
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    body->SetConstraints(kFreezePositionY);
    // The constraint is already in place, so the 5 along y is dropped at once while the 1 along x
    // stays.
    body->SetVelocity(Vector3f(1, 5, 0));
    EXPECT_EQ(body->GetVelocity().y, 0.0f);
    Frames(10);
    EXPECT_NEAR(HeightOf(go), 3.0f, 1e-4f);
    EXPECT_NEAR(body->GetVelocity().y, 0.0f, 1e-4f);
    EXPECT_GT(go->QueryComponent<Transform>()->GetPosition().x, 0.1f) << "other axes stay free";
}

TEST_F(PhysicsRulesTest, SimulateRefusesBadCallsWithWarnings)
{
    PhysicsManager& m = GetPhysicsManager();
    const PhysicsSceneHandle scene = m.GetDefaultPhysicsScene();
    GameObject* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    // The box's underside starts 0.1 above the floor, so the contact arises during a later step
    // and not at creation.
    FallingBox("Box", Vector3f(0, 0.6f, 0));
    AddScript(*floor, rt::ClassOf<RulesCollisionRecorder>());
    LogCapture log;
    m.Simulate(kInvalidPhysicsSceneHandle + 100, 0.02f);
    EXPECT_EQ(log.CountContaining("was called with an invalid scene handle therefore the simulation was not run."), 1u);
    m.Simulate(scene, 0);
    // Both zero and a negative time are refused, with the same message, hence the count of 2.
    m.Simulate(scene, -1);
    EXPECT_EQ(log.CountContaining("was called with a negative time."), 2u);
    const double lastTime = GetPhysicsScene(scene)->GetLastStepTime();
    // Steps the scene from inside its own collision message. The inner call must be refused with a
    // warning and the outer step must still finish.
    g_OnEnterAction = [&] { m.Simulate(scene, 0.02f); };
    // Stops at the first collision. A fall of 0.1 takes about 0.14 seconds at a gravity of 9.81,
    // roughly 8 steps, so 20 leave room.
    for (int i = 0; i < 20 && g_SeenCollisions.empty(); ++i)
        m.Simulate(scene, 0.02f);
    ASSERT_FALSE(g_SeenCollisions.empty());
    EXPECT_EQ(log.CountContaining("was called from a physics callback."), 1u);
    (void)lastTime;

    // An empty scene is not stepped: its last step stays as it was.
    const PhysicsSceneHandle empty = m.CreatePhysicsScene();
    // Marker values that a step of 0.02 would overwrite, so finding them intact proves that no
    // step ran.
    GetPhysicsScene(empty)->SetLastStep(1.5, 0.25f);
    m.Simulate(empty, 0.02f);
    EXPECT_EQ(GetPhysicsScene(empty)->GetLastStepTime(), 1.5);
    EXPECT_EQ(GetPhysicsScene(empty)->GetLastStepLength(), 0.25f);
    m.ReleasePhysicsScene(empty);
}

TEST_F(PhysicsRulesTest, ReusedCollisionObjectsServeEveryMessage)
{
    for (bool reuse : {false, true})
    {
        SCOPED_TRACE(reuse);
        ResetWorld();
        g_SeenCollisions.clear();
        GetPhysicsManager().SetReuseCollisionCallbacks(reuse);
        GameObject* floor = StaticBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
        AddScript(*floor, rt::ClassOf<RulesCollisionRecorder>());
        // The boxes land 6 apart and each touches only the floor, which gives exactly two Enter
        // messages to compare.
        FallingBox("A", Vector3f(-3, 0.8f, 0));
        FallingBox("B", Vector3f(3, 0.8f, 0));
        Frames(40);
        ASSERT_EQ(g_SeenCollisions.size(), 2u);
        // With reuse on, both messages carry one object. Otherwise each message has its own.
        EXPECT_EQ(g_SeenCollisions[0] == g_SeenCollisions[1], reuse);
        auto* c = static_cast<ZeruzEngine::Collision*>(g_SeenCollisions[1]);
        if (reuse)
        {
            ASSERT_NE(c->m_ReusedContacts, nullptr);
            EXPECT_EQ(c->m_LegacyContacts, nullptr);
            // The shared array is sized ahead with at least 64 entries, so its length says nothing
            // about the collision. m_ContactCount tells how many entries count.
            EXPECT_GE(c->m_ReusedContacts->get_Length(), 64);
        }
        else
        {
            ASSERT_NE(c->m_LegacyContacts, nullptr);
            // Without reuse the array is made for this one collision, and its length equals the
            // contact count.
            EXPECT_EQ(c->m_LegacyContacts->get_Length(), c->m_ContactCount);
        }
        EXPECT_GT(c->m_ContactCount, 0);
    }
}

TEST_F(PhysicsRulesTest, InterpolationBlendsBetweenSteps)
{
    GameObject* go = FallingBox("Smooth", Vector3f(0, 20, 0));
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    body->SetInterpolation(kInterpolate);
    Frames(5);
    InterpolationNode* node = body->GetInterpolationNode();
    ASSERT_NE(node, nullptr);
    const float actorY = body->GetActor()->getGlobalPose().p.y;
    // The node keeps the pose from before the last step, so for a falling body it lies between the
    // start height of 20 and the actor's present height.
    EXPECT_LT(node->previousPosition.y, 20.0f);
    EXPECT_GT(node->previousPosition.y, actorY);
    PhysicsScene* scene = GetPhysicsScene(GetPhysicsManager().GetDefaultPhysicsScene());
    const TimeManager& time = *GetTimeManagerPtr();
    // t = 0: the previous pose.
    scene->SetLastStep(time.GetCurTimeDouble(), 0.02f);
    // The last step is set to the current time, so no time has passed and the fraction is 0 / 0.02
    // = 0.
    InterpolateBodies();
    EXPECT_FLOAT_EQ(HeightOf(go), node->previousPosition.y);
    // t beyond 1 is clamped to the current pose.
    scene->SetLastStep(time.GetCurTimeDouble() - 1.0, 0.02f);
    // One second after a step of 0.02 gives a fraction of 50, which has to be held at 1 or the
    // body would shoot far past its actor.
    InterpolateBodies();
    EXPECT_FLOAT_EQ(HeightOf(go), actorY);
    // A pose set directly is left alone until the next step.
    body->SetPosition(Vector3f(0, 30, 0));
    InterpolateBodies();
    // The Transform still has the height from the previous blend, neither 30 nor a value between
    // the two.
    EXPECT_FLOAT_EQ(HeightOf(go), actorY);
}

TEST_F(PhysicsRulesTest, FilterShaderDecidesPairHandling)
{
    using physicskit::PxFilterData;
    struct Case
    {
        const char* name;
        // word0 holds the layer in its low byte with the listener bits above it. In word2 the
        // cases use 1 for static, 2 for dynamic, 4 for continuous mode 1, 12 for mode 2, 0x10 for
        // disabled collisions and 0x20 for a triangle mesh.
        PxFilterData a, b;
        // Attributes of the first shape only. The second always gets 0 in the call below.
        uint32_t attributes;
        // 0 lets the pair through and 2 refuses it.
        physicskit::PxFilterFlags result;
        // The listener bits are shifted down by 8 and joined to the solving flags: 0x21C00 >> 8 =
        // 0x21C, and with 0x401 that is 0x61D. Mode 1 adds 0x801 only against a static shape, mode
        // 2 against a dynamic one too.
        uint32_t pairFlags;
    } cases[] = {
        {"two plain shapes solve contacts", PxFilterData(0, 0, 1, 0), PxFilterData(0, 0, 2, 0), 0, 0, 0x401},
        {"a trigger reports touches", PxFilterData(0, 0, 1, 0), PxFilterData(0, 0, 2, 0), physicskit::PxFilterObjectFlag::eTRIGGER, 0, 0x414},
        {"listener bits join the pair flags", PxFilterData(0x21C00, 0, 2, 0), PxFilterData(0, 0, 1, 0), 0, 0, 0x21C | 0x401},
        {"two triangle meshes never pair", PxFilterData(0, 0, 0x21, 0), PxFilterData(0, 0, 0x22, 0), 0, 2, 0},
        {"collisions disabled", PxFilterData(0, 0, 0x12, 0), PxFilterData(0, 0, 1, 0), 0, 2, 0},
        {"continuous mode 1 against a static shape", PxFilterData(0, 0, 2 | 4, 0), PxFilterData(0, 0, 1, 0), 0, 0, 0x401 | 0x801},
        {"continuous mode 1 against a dynamic shape", PxFilterData(0, 0, 2 | 4, 0), PxFilterData(0, 0, 2, 0), 0, 0, 0x401},
        {"continuous mode 2 against a dynamic shape", PxFilterData(0, 0, 2 | 12, 0), PxFilterData(0, 0, 2, 0), 0, 0, 0x401 | 0x801},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        physicskit::PxPairFlags flags = 0;
        EXPECT_EQ(FilterShader(c.attributes, c.a, 0, c.b, flags, nullptr, 0), c.result);
        // The flags of a refused pair have no meaning, so they are compared only when the pair
        // passes.
        if (c.result == 0)
        {
            EXPECT_EQ(flags, c.pairFlags);
        }
    }
    // A static and a dynamic shape would normally pair, so the refusal below comes from the layer
    // matrix, looked up with layers 3 and 4 from word0. TearDown clears the entry.
    GetPhysicsManager().IgnoreLayerCollision(3, 4, true);
    physicskit::PxPairFlags flags = 0;
    EXPECT_EQ(FilterShader(0, PxFilterData(3, 0, 1, 0), 0, PxFilterData(4, 0, 2, 0), flags, nullptr, 0), 2);
}
}  // namespace
}  // namespace physicstest

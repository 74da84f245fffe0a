// The lead's ground ray over a track whose ground rises: a ramp on the
// ground layer under a straight track, in the physics tests' world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/TransformState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tools/databuilder/TrackWriter.h"

namespace charactergroundtest
{
using namespace Game;
namespace Z = ZeruzEngine;

constexpr uint32_t kGroundLayer = 11;

class RisingGround : public testing::Test
{
protected:
    void SetUp() override
    {
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        tags->RegisterLayer(kGroundLayer, Character::kGroundLayer);
        SetManagerPtrInContext(kTagManager, tags);
    }
    void TearDown() override
    {
        physicstest::ResetWorld();
        SetManagerPtrInContext(kTagManager, nullptr);
        DestroySingleObject(tags);
        gametest::CollectManagedHeap();
    }
    // A slab 20 wide, 40 long and 2 deep on the ground layer whose top
    // passes through the origin, pitched to rise `slope` per unit along +z.
    static Ref<Z::GameObject> Ramp(float slope)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Ramp"));
        go->set_layer(kGroundLayer);
        const Z::Quaternion pitch = Z::Quaternion::Euler(-std::atan(slope) * 57.29578f, 0.0f, 0.0f);
        go->get_transform()->set_rotation(pitch);
        go->get_transform()->set_position(pitch * Z::Vector3(0.0f, -1.0f, 0.0f));
        go->AddComponent<Z::BoxCollider>()->set_size(Z::Vector3(20.0f, 2.0f, 40.0f));
        Z::Physics::SyncTransforms();
        return go;
    }
    // The track writer's straight track, 10 long along +z, as the level
    // loads it.
    static Ref<LevelTrack> Track()
    {
        trackwriter::TrackDescription d = trackwriter::StraightTrack(10.0f);
        d.groundName = "Ramp";
        const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
        Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::memcpy(a->data(), bytes.data(), bytes.size());
        Ref<LevelTrack> t = rt::New<LevelTrack>();
        EXPECT_TRUE(t->LoadBytes(a));
        return t;
    }
    static Ref<SceneNode> Node(const char* name)
    {
        Ref<SceneNode> n = rt::New<SceneNode>();
        n->m_hGameObject = rt::New<Z::GameObject>(rt::NewString(name));
        n->m_hTransform = n->m_hGameObject->get_transform();
        n->m_hTransformState = rt::New<TransformState>();
        return n;
    }
    // The lead with only its root and body nodes, on the track.
    static Ref<Player> Lead(Ref<LevelTrack> track)
    {
        Ref<Player> p = rt::New<Player>();  // field defaults, no content
        p->m_iIndex = 0;
        p->m_hRootNode = Node("Root");
        p->m_hBodyNode = Node("Body");
        p->m_hCheckpoint = rt::New<CheckpointRecord>();
        p->m_hTrack = track;
        return p;
    }
    TagManager* tags = nullptr;
};

// Steps of half a unit up a ramp of slope 0.1: the ground the ray finds
// (5 above the track, straight down) rises by 0.05 a step, the ramp's
// pitch of 5.7 degrees turns the track's up to its normal, and a ramp
// steeper than 30 degrees gives a height but keeps the track's up.
TEST_F(RisingGround, TheGroundUnderTheLeadRisesWithTheRampAndItsUpFollowsAGentleOne)
{
    Ref<Z::GameObject> ramp = Ramp(0.1f);
    Ref<Player> p = Lead(Track());
    p->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.1f, 1.0f, 1.0f);
    float previous = p->m_fGroundHeight;
    const float z0 = p->m_vTrackPosition.z;
    ASSERT_GT(z0, 0.0f);
    EXPECT_NEAR(previous, z0 * 0.1f, 1e-4f);
    const Z::Vector3 normal = ramp->get_transform()->get_up();
    for (int step = 1; step <= 4; ++step)
    {
        const float t = 0.1f + 0.05f * static_cast<float>(step);
        p->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.1f, t, 1.0f, 1.0f);
        const float z = p->m_vTrackPosition.z;
        EXPECT_NEAR(z - z0, 0.5f * static_cast<float>(step), 1e-4f) << step;
        EXPECT_NEAR(p->m_fGroundHeight, z * 0.1f, 1e-4f) << step;
        EXPECT_NEAR(p->m_fGroundHeight - previous, 0.05f, 1e-4f) << step;
        EXPECT_LT((p->m_vTrackUp - normal).get_magnitude(), 1e-4f) << step;
        previous = p->m_fGroundHeight;
    }
    Z::Object::DestroyImmediate(ramp.Get(), false);
    Ref<Z::GameObject> steep = Ramp(0.7f);  // 35 degrees
    p->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.1f, 0.4f, 1.0f, 1.0f);
    EXPECT_NEAR(p->m_fGroundHeight, p->m_vTrackPosition.z * 0.7f, 1e-3f);
    EXPECT_LT((p->m_vTrackUp - Z::Vector3(0.0f, 1.0f, 0.0f)).get_magnitude(), 1e-4f);
    Z::Object::DestroyImmediate(steep.Get(), false);
}
}  // namespace charactergroundtest

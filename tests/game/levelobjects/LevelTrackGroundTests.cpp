// The level track's ground: a track written by the data builder names a
// scene object whose box collider is found at load, which makes the track
// usable and answers the surface heights by ray against it.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/levelobjects/LevelTrack.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tools/databuilder/TrackWriter.h"

namespace trackgroundtest
{
namespace Z = ZeruzEngine;
using namespace physicstest;

class TrackGroundTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A slab 20 wide, 40 long, 2 deep whose top is y = 0.
        GameObject* go = MakeGameObject("TrackGround", Vector3f(0, -1, 10));
        Add<BoxCollider>(*go)->SetSize(Vector3f(20, 2, 40));
    }
    void TearDown() override
    {
        ResetWorld();
        gametest::CollectManagedHeap();
    }
    static rt::Ref<Game::LevelTrack> Load(const char* ground)
    {
        trackwriter::TrackDescription d = trackwriter::StraightTrack(10.0f);
        d.groundName = ground;
        const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
        rt::Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::memcpy(a->data(), bytes.data(), bytes.size());
        rt::Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
        EXPECT_TRUE(t->LoadBytes(a));
        return t;
    }
};

TEST_F(TrackGroundTest, TheNamedGroundMakesTheTrackUsable)
{
    rt::Ref<Game::LevelTrack> t = Load("TrackGround");
    ASSERT_NE(t->m_hGroundCollider.Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(t->m_hGroundCollider->get_gameObject()->get_name().Get()), "TrackGround");
    EXPECT_TRUE(t->IsValid());
    rt::Ref<Game::TrackSnapshot> s = t->CreateSnapshot();
    EXPECT_TRUE(s->IsValid());
    rt::Ref<Game::LevelTrack> copy = rt::New<Game::LevelTrack>();
    copy->LoadFromSnapshot(s);
    EXPECT_EQ(copy->m_hGroundCollider.Get(), t->m_hGroundCollider.Get());
    EXPECT_FALSE(Load("Elsewhere")->IsValid());
}

TEST_F(TrackGroundTest, SurfaceHeightIsTheGroundsDistanceAlongTheDirection)
{
    rt::Ref<Game::LevelTrack> t = Load("TrackGround");
    const Z::Vector3 up(0, 1, 0);
    struct Case
    {
        float y, height;
    } cases[] = {{-1.0f, 1.0f}, {0.0f, 0.0f}, {2.0f, -2.0f}, {3.5f, -3.5f}};
    for (const Case& c : cases)
    {
        float h = 99.0f;
        EXPECT_TRUE(t->GetSurfaceHeight(&h, 0.5f, 0.0f, Z::Vector3(0, c.y, 5), up)) << c.y;
        EXPECT_NEAR(h, c.height, 1e-4f) << c.y;
    }
    // Five above the ground the collider ray (8 long from 4 above) cannot
    // reach it: the right wall plane (x = 4) decides, and looking up it is
    // parallel, so there is no height.
    float h = 99.0f;
    EXPECT_FALSE(t->GetSurfaceHeight(&h, 0.5f, 1.0f, Z::Vector3(0, 5, 5), up));
    EXPECT_EQ(h, 0.0f);
    // The surface point on the ground at lateral 2: (2, 0, 5).
    const Z::Vector3 p = t->EvaluateSurfacePoint(0.5f, 2.0f);
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    Z::RaycastHit hit;
    EXPECT_TRUE(t->RaycastGround(&hit, Z::Vector3(1, 3, 5), Z::Vector3(0, -1, 0), 10.0f));
    EXPECT_NEAR(hit.get_distance(), 3.0f, 1e-4f);
}
}  // namespace trackgroundtest

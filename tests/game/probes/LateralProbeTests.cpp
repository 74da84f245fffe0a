// The lateral obstacle probe against boxes placed in the physics world on
// a named layer, and its look-ahead windows along a track the data
// builder's writer made, whose colour curve carries the bounds (-3, 3).
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "game/probes/LateralProbe.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tools/databuilder/TrackWriter.h"

namespace lateralprobetest
{
namespace Z = ZeruzEngine;
using namespace physicstest;
using Game::LateralProbe;

constexpr uint32_t kObstacleLayer = 12;

class LateralProbes : public testing::Test
{
protected:
    void SetUp() override
    {
        // The layer's name comes from the tag manager, as in the player.
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        tags->RegisterLayer(kObstacleLayer, LateralProbe::kDefaultLayer);
        SetManagerPtrInContext(kTagManager, tags);
        probe = rt::New<LateralProbe>();
    }
    void TearDown() override
    {
        probe = nullptr;
        ResetWorld();
        SetManagerPtrInContext(kTagManager, nullptr);
        DestroySingleObject(tags);
        gametest::CollectManagedHeap();
    }
    // A box across x in [lo, hi], 4 high from y = -1, 20 long around z = 5.
    static void Box(float lo, float hi, uint32_t layer = kObstacleLayer)
    {
        GameObject* go = MakeGameObject("Obstacle", Vector3f((lo + hi) / 2, 1, 5));
        Add<BoxCollider>(*go)->SetSize(Vector3f(hi - lo, 4, 20));
        go->SetLayer(layer);
        Z::Physics::SyncTransforms();
    }
    LateralProbe::LateralLimits At(float lateral, bool* blocked)
    {
        LateralProbe::LateralLimits l;
        *blocked = probe->ProbeAt(&l, Z::Vector3(0, 0, 5), Z::Vector3(1, 0, 0), Z::Vector3(0, 1, 0), Z::Vector4(-3, 3, 7, 8), lateral);
        return l;
    }
    static rt::Ref<Game::LevelTrack> Track()
    {
        trackwriter::TrackDescription d = trackwriter::StraightTrack(10.0f);
        d.colours = {-3, 3, 1, 2};
        const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
        rt::Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::memcpy(a->data(), bytes.data(), bytes.size());
        rt::Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
        EXPECT_TRUE(t->LoadBytes(a));
        return t;
    }
    rt::Ref<LateralProbe> probe;
    TagManager* tags = nullptr;
};

TEST_F(LateralProbes, NoObstacleLeavesTheBounds)
{
    Box(1, 2, 3);  // on another layer
    bool blocked = true;
    const LateralProbe::LateralLimits l = At(0.0f, &blocked);
    EXPECT_FALSE(blocked);
    EXPECT_EQ(l.min, -3.0f);
    EXPECT_EQ(l.max, 3.0f);
    EXPECT_EQ(l.carryZ + l.carryW, 15.0f);
    EXPECT_EQ(l.farMax, 3.0f);
    EXPECT_EQ(l.farMin, -3.0f);
    EXPECT_EQ(l.blocked + l.facing, 0);
    EXPECT_EQ(probe->layerMask, 1 << kObstacleLayer);
    // Nothing stays referenced in the buffers.
    for (int32_t i = 0; i < LateralProbe::kBufferSize; ++i)
        EXPECT_EQ((*probe->overlap)[i].Get(), nullptr);
}

TEST_F(LateralProbes, ABoxBesideTheOffsetLimitsTheSideItIsOn)
{
    Box(1, 2);
    struct Case
    {
        float lateral;
        float min, max, farMin, farMax;
        int32_t blocked, facing;
    } cases[] = {
        {0.0f, -3, 1, -3, 2, 2, 1},
        // Above the midpoint 1.5: the box is below the offset.
        {1.6f, 2, 3, 1, 3, 1, 2},
        // Exactly at its low edge counts as past it.
        {1.0f, 2, 3, 1, 3, 1, 2},
        {2.5f, 2, 3, 1, 3, 1, 2},
    };
    for (const Case& c : cases)
    {
        bool blocked = false;
        const LateralProbe::LateralLimits l = At(c.lateral, &blocked);
        EXPECT_TRUE(blocked) << c.lateral;
        EXPECT_NEAR(l.min, c.min, 1e-4f) << c.lateral;
        EXPECT_NEAR(l.max, c.max, 1e-4f) << c.lateral;
        EXPECT_NEAR(l.farMin, c.farMin, 1e-4f) << c.lateral;
        EXPECT_NEAR(l.farMax, c.farMax, 1e-4f) << c.lateral;
        EXPECT_EQ(l.blocked, c.blocked) << c.lateral;
        EXPECT_EQ(l.facing, c.facing) << c.lateral;
    }
    // The lateral ray of mode 2 finds the same box from the track position.
    LateralProbe::LateralLimits l;
    EXPECT_TRUE(probe->ProbeAtByRay(&l, Z::Vector3(0, 1, 5), Z::Vector3(1, 0, 0), Z::Vector3(0, 0, 0), Z::Vector4(-3, 3, 0, 0), 0.0f));
    EXPECT_NEAR(l.max, 1.0f, 1e-4f);
    EXPECT_NEAR(l.farMax, 2.0f, 1e-4f);
    EXPECT_EQ(probe->ProbeLimits(Z::Vector3(0, 0, 5), Z::Vector3(1, 0, 0), Z::Vector3(0, 1, 0), Z::Vector4(-3, 3, 4, 5), 0.0f),
              Z::Vector4(-3, 1, 4, 5));
}

TEST_F(LateralProbes, TouchingBoxesMergeIntoOne)
{
    Box(1, 2);
    Box(2, 3);
    bool blocked = false;
    const LateralProbe::LateralLimits l = At(0.0f, &blocked);
    EXPECT_NEAR(l.max, 1.0f, 1e-4f);
    EXPECT_NEAR(l.farMax, 3.0f, 1e-4f);
    const LateralProbe::LateralInterval a = (*probe->intervals)[0], b = (*probe->intervals)[1];
    EXPECT_EQ((a.side == 0) + (b.side == 0), 1);
    const LateralProbe::LateralInterval& kept = a.side != 0 ? a : b;
    EXPECT_NEAR(kept.low, 1.0f, 1e-4f);
    EXPECT_NEAR(kept.high, 3.0f, 1e-4f);

    // A third interval that bridges two apart leaves one standing.
    (*probe->intervals)[0] = {};
    (*probe->intervals)[0].low = 1;
    (*probe->intervals)[0].high = 2;
    (*probe->intervals)[1] = {};
    (*probe->intervals)[1].low = 4;
    (*probe->intervals)[1].high = 5;
    (*probe->intervals)[2] = {};
    (*probe->intervals)[2].low = 1.5f;
    (*probe->intervals)[2].high = 4.5f;
    for (int32_t i = 0; i < 3; ++i)
        (*probe->intervals)[i].Classify(0.0f);
    probe->MergeIntervals(3, 0.0f);
    int32_t standing = 0;
    for (int32_t i = 0; i < 3; ++i)
        standing += (*probe->intervals)[i].side != 0;
    EXPECT_EQ(standing, 1);
    EXPECT_EQ((*probe->intervals)[0].low + (*probe->intervals)[0].high, 6.0f);
}

TEST_F(LateralProbes, SideOnFacesAndUnknownLayers)
{
    const float r = 0.017453292f;
    struct Case
    {
        float degrees;
        bool sideOn;
    } cases[] = {{88, true}, {92, true}, {85, false}, {95, false}, {84, false}, {0, false}, {180, false}};
    for (const Case& c : cases)
        EXPECT_EQ(LateralProbe::IsSideOn(Z::Vector3(std::cos(c.degrees * r), std::sin(c.degrees * r), 0), Z::Vector3(1, 0, 0)), c.sideOn)
            << c.degrees;
    EXPECT_NEAR(LateralProbe::Angle(Z::Vector3(0, 1, 0), Z::Vector3(1, 0, 0)), 90.0f, 1e-3f);
    EXPECT_EQ(LateralProbe::Angle(Z::Vector3(-1, 0, 0), Z::Vector3(1, 0, 0)), 180.0f);
    probe->layerName = rt::NewString("No Such Layer");
    EXPECT_EQ(probe->ResolveLayerMask(), INT_MIN);
}

TEST_F(LateralProbes, LookAheadWindowsCarryTheOffsetInsideEachRange)
{
    rt::Ref<Game::LevelTrack> t = Track();
    rt::Ref<rt::Array<LateralProbe::TrackProbeSample>> samples = rt::NewArray<LateralProbe::TrackProbeSample>(4);
    const bool autoSync = Z::Physics::get_autoSyncTransforms();
    // No obstacle: the bounds (-3, 3) carry 2.9 to 3 - 0.42.
    probe->occupancyCheck = false;
    probe->mode = 0;
    EXPECT_FALSE(probe->ProbeWindowByFrame(samples, 9, t, 2, -1, 2.9f));
    EXPECT_EQ(Z::Physics::get_autoSyncTransforms(), autoSync);
    EXPECT_EQ((*samples)[0].lateral, 2.9f);
    EXPECT_NEAR((*samples)[1].lateral, 2.58f, 1e-5f);
    EXPECT_EQ((*samples)[3].frame, 5.0f);
    EXPECT_EQ((*samples)[3].limits.stamp, 5.0f);
    EXPECT_EQ((*samples)[2].position, Z::Vector3(0, 0, 4));
    EXPECT_EQ((*samples)[2].side, Z::Vector3(1, 0, 0));
    EXPECT_EQ((*samples)[2].requested, LateralProbe::kSampleMask);
    EXPECT_EQ((*samples)[2].pending, 0);
    // Past the track's last frame the sample clamps, the stamp does not.
    EXPECT_FALSE(probe->ProbeWindowByFrame(samples, 2, t, 12, -1, 0.0f));
    EXPECT_EQ((*samples)[1].frame, 10.0f);
    EXPECT_EQ((*samples)[1].limits.stamp, 13.0f);

    // A box over [-2, 1] holds the offset 0 below it: limits (1, 3), and 0
    // is carried to 1.42.
    Box(-2, 1);
    EXPECT_TRUE(probe->ProbeWindowByFrame(samples, 2, t, 3, -1, 0.0f));
    EXPECT_NEAR((*samples)[0].limits.min, 1.0f, 1e-4f);
    EXPECT_NEAR((*samples)[1].lateral, 1.42f, 1e-4f);
    // By time: frames 10 * 0.3 + k * 0.5; the stamp is the parameter.
    EXPECT_TRUE(probe->ProbeWindowByTime(samples, 3, t, -1, 0.3f, 0.0f, 0.5f));
    EXPECT_NEAR((*samples)[2].limits.stamp, 0.4f, 1e-6f);
    EXPECT_NEAR((*samples)[2].position.z, 4.0f, 1e-4f);
    // Mode 1 keeps only box colliders of the shared overlap; with the
    // occupancy check a window where none is near takes the baked bounds.
    probe->mode = 1;
    probe->occupancyCheck = true;
    EXPECT_TRUE(probe->ProbeWindowByFrame(samples, 2, t, 3, -1, 0.0f));
    EXPECT_NEAR((*samples)[0].limits.max, 3.0f, 1e-4f);
    EXPECT_NEAR((*samples)[0].limits.min, 1.0f, 1e-4f);
    probe->filterClass = rt::ClassOf<Z::SphereCollider>();
    (*samples)[1].lateral = 7.0f;
    EXPECT_FALSE(probe->ProbeWindowByFrame(samples, 2, t, 3, -1, 0.0f));
    EXPECT_EQ((*samples)[0].limits.min, -3.0f);
    EXPECT_EQ((*samples)[1].lateral, 7.0f) << "the shortcut rewrites only the limits";
    // Samples already filled: one probe each, stamped with its frame.
    EXPECT_TRUE(probe->ProbeSamples(samples, 1));
    EXPECT_EQ((*samples)[0].limits.stamp, (*samples)[0].frame);
    EXPECT_FALSE(probe->ProbeSamples(samples, 0));
    EXPECT_FALSE(probe->ProbeWindowByFrame(samples, 0, t, 0, -1, 0.0f));
    EXPECT_EQ(Z::Physics::get_autoSyncTransforms(), autoSync);
}
}  // namespace lateralprobetest

// Trigger zones over boxes in the physics world: which zone fires when
// the controlled player enters, re-arming and every-entry zones; and the
// player's near-miss rays and obstacle test against those boxes.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/probes/TriggerZone.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CollectorBytes.h"

namespace zonetest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct ZoneSession : GameFlowController
{
    static inline std::vector<std::pair<int32_t, bool>> s_Reports;
    void ReportPerformance(int32_t kind, bool flag, Ref<System::Object>) override { s_Reports.push_back({kind, flag}); }
    ZERUZ_CLASS(ZoneSession, GameFlowController, "Game.dll", "ZoneTest", "ZoneSession") {}
};

constexpr uint32_t kObstacleLayer = 12;

class ZoneWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        tags->RegisterLayer(kObstacleLayer, LateralProbe::kDefaultLayer);
        SetManagerPtrInContext(kTagManager, tags);
        m_hSaved = Services::m_hSession;
        m_hSession = rt::New<ZoneSession>();
        Services::m_hSession = m_hSession;
        ZoneSession::s_Reports.clear();
        GameSessionState::SetUnscaledDeltaTime(0.0f);
    }
    void TearDown() override
    {
        Services::m_hSession = m_hSaved;
        m_hSession = nullptr;
        physicstest::ResetWorld();
        SetManagerPtrInContext(kTagManager, nullptr);
        DestroySingleObject(tags);
        gametest::CollectManagedHeap();
    }
    // A player with only its root node, at the origin facing +z.
    static Ref<Player> Rider()
    {
        Ref<Player> p = rt::New<Player>();  // field defaults, no content
        p->m_iIndex = 0;
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Root"));
        p->m_hRootNode = rt::New<SceneNode>();
        p->m_hRootNode->m_hGameObject = go;
        p->m_hRootNode->m_hTransform = go->get_transform();
        return p;
    }
    TagManager* tags = nullptr;
    Ref<ZoneSession> m_hSession;
    Ref<GameFlowController> m_hSaved;
};

class PlayerZones : public ZoneWorld
{
protected:
    void TearDown() override
    {
        for (Ref<Z::GameObject> go : m_Zones)
            Z::Object::DestroyImmediate(go.Get(), false);
        m_Zones.clear();
        PlayerProximity::Clear();
        Player::s_Rules = PlayerRules();
        ZoneWorld::TearDown();
    }
    // A zone of the given id and priority: a unit box at the centre.
    Ref<TriggerZone> Zone(int32_t id, int32_t priority, Z::Vector3 centre, bool everyEntry = false)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Zone"));
        go->get_transform()->set_position(centre);
        go->AddComponent<Z::BoxCollider>();
        if (everyEntry)
            go->AddComponent<TriggerZoneKindB>()->m_bEveryEntry = true;
        Ref<TriggerZone> z = go->AddComponent<TriggerZone>();
        z->m_iId = id;
        z->m_iPriority = priority;
        z->Awake();
        z->OnEnable();
        m_Zones.push_back(go);
        return z;
    }
    static inline int32_t s_iFired = 0;
    static void CountFire() { ++s_iFired; }
    std::vector<Ref<Z::GameObject>> m_Zones;
};

TEST_F(PlayerZones, TheHighestPriorityAboveZeroFiresOncePerEntryAndTiesKeepTheEarlierZone)
{
    Ref<Player> p = Rider();
    m_hSession->SetPlayerRaw(p);
    Ref<TriggerZone> low = Zone(1, 1, Z::Vector3(0, 0, 0));
    Ref<TriggerZone> high = Zone(2, 5, Z::Vector3(0, 0, 0.2f));
    Ref<TriggerZone> tie = Zone(3, 5, Z::Vector3(0, 0, 0.1f));
    Ref<TriggerZone> none = Zone(4, 0, Z::Vector3(0, 0, -0.1f));
    Ref<TriggerZone> far = Zone(5, 9, Z::Vector3(0, 0, 10.0f));
    s_iFired = 0;
    high->add_Triggered(TriggerZone::Handler::Bind<&PlayerZones::CountFire>());
    EXPECT_EQ(TriggerZone::RunFrame(0.016f, 1.0f, true).Get(), high.Get());
    EXPECT_EQ(s_iFired, 1);
    EXPECT_TRUE(high->m_bFired);
    for (Ref<TriggerZone> z : {low, high, tie, none, far})
        EXPECT_FALSE(z->m_bTriggered) << z->m_iId;
    // Staying inside is no new entry.
    EXPECT_FALSE(TriggerZone::RunFrame(0.016f, 1.1f, true));
    // Leaving and coming back: the fired zone stays quiet until re-armed.
    p->m_hRootNode->m_hTransform->set_position(Z::Vector3(0, 0, 5));
    TriggerZone::RunFrame(0.016f, 1.2f, true);
    p->m_hRootNode->m_hTransform->set_position(Z::Vector3(0, 0, 0));
    EXPECT_EQ(TriggerZone::RunFrame(0.016f, 1.3f, true).Get(), tie.Get());
    high->Rearm();
    p->m_hRootNode->m_hTransform->set_position(Z::Vector3(0, 0, 5));
    TriggerZone::RunFrame(0.016f, 1.4f, true);
    p->m_hRootNode->m_hTransform->set_position(Z::Vector3(0, 0, 0));
    EXPECT_EQ(TriggerZone::RunFrame(0.016f, 1.5f, true).Get(), high.Get());
    EXPECT_EQ(s_iFired, 2);
    EXPECT_FALSE(none->m_bFired);
    EXPECT_FALSE(far->m_bFired);
}

TEST_F(PlayerZones, AKindTwoZoneAskingForEveryEntryReportsEachEntryWithoutReArming)
{
    Ref<Player> p = Rider();
    m_hSession->SetPlayerRaw(p);
    Ref<TriggerZone> every = Zone(1, 1, Z::Vector3(0, 0, 0), true);
    Ref<TriggerZone> once = Zone(2, 1, Z::Vector3(0, 0, 0));
    int32_t everyCount = 0, onceCount = 0;
    for (int32_t entry = 0; entry < 3; ++entry)
    {
        p->m_hRootNode->m_hTransform->set_position(Z::Vector3(0, 0, 0));
        TriggerZone::BeginFrame(entry);
        every->Tick(0.016f, entry), once->Tick(0.016f, entry);
        everyCount += every->TakeTriggered() ? 1 : 0;
        if (once->TakeTriggered())
            ++onceCount, once->Fire();
        every->Fire();
        p->m_hRootNode->m_hTransform->set_position(Z::Vector3(0, 0, 5));
        TriggerZone::BeginFrame(entry + 0.5f);
        every->Tick(0.016f, entry), once->Tick(0.016f, entry);
    }
    EXPECT_EQ(everyCount, 3);
    EXPECT_EQ(onceCount, 1);
    once->ResetZone();
    EXPECT_FALSE(once->m_bFired);
}

TEST_F(PlayerZones, ANearMissIsReportedOncePerZoneUntilACheckHitsNothing)
{
    Player::s_Rules.nearMiss = true;
    Player::s_Rules.nearMissLength = 2.0f;
    // Every check passes the interval.
    Player::s_Rules.nearMissInterval = 0.05f;
    GameSessionState::SetUnscaledDeltaTime(0.1f);
    Ref<Player> p = Rider();
    p->m_bTrackingActive = true;
    Ref<TriggerZone> side = Zone(7, 1, Z::Vector3(1.5f, 0, 0));
    auto check = [&](bool withZone) {
        PlayerProximity::Refresh(p, Z::Vector3(), withZone ? 10.0f : -1.0f);
        p->CheckNearMiss();
    };
    check(true);
    ASSERT_EQ(ZoneSession::s_Reports.size(), 1u);
    EXPECT_EQ(ZoneSession::s_Reports[0].first, 8);
    EXPECT_TRUE(side->m_bPassed);
    EXPECT_EQ(p->m_iNearMissZone, 7);
    check(true);
    EXPECT_EQ(ZoneSession::s_Reports.size(), 1u);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, 0);
    check(true);
    EXPECT_EQ(ZoneSession::s_Reports.size(), 2u);
    // Within the interval after a report nothing is checked.
    GameSessionState::SetUnscaledDeltaTime(0.01f);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, 7);
    GameSessionState::SetUnscaledDeltaTime(0.1f);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, 0);
    check(true);
    // A running hit timer skips the check.
    p->ExtendHitTimer(1.0f);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, 7);
}

TEST_F(PlayerZones, UpAndDownRaysCountOnlyWhileZonesAreSuspendedAndForwardRaysOnlyInTheCar)
{
    Player::s_Rules.nearMiss = true;
    Player::s_Rules.nearMissLength = 2.0f;
    struct Case
    {
        Z::Vector3 centre;
        int32_t mode;
        bool suspended;
        bool reported;
    } cases[] = {
        {{0, 1.5f, 0}, 0, false, false}, {{0, 1.5f, 0}, 0, true, true},  {{0, -1.5f, 0}, 0, true, true},
        {{-2, 0, 3.5f}, 0, false, false}, {{-2, 0, 3.5f}, 2, false, true}, {{3, 0, 3.5f}, 2, false, true},
    };
    for (const Case& c : cases)
    {
        ZoneSession::s_Reports.clear();
        Ref<Player> p = Rider();
        p->m_bTrackingActive = true;
        p->m_eRideMode = c.mode;
        p->m_fZoneSuspendTime = c.suspended ? 1.0f : -1.0f;
        Zone(9, 1, c.centre);
        PlayerProximity::Refresh(p, Z::Vector3(), 20.0f);
        p->CheckNearMiss();
        EXPECT_EQ(ZoneSession::s_Reports.size(), c.reported ? 1u : 0u) << c.centre.x << " " << c.centre.y << " " << c.mode;
        for (Ref<Z::GameObject> go : m_Zones)
            Z::Object::DestroyImmediate(go.Get(), false);
        m_Zones.clear();
    }
}

TEST_F(ZoneWorld, TheObstacleTestFindsMarkedBoxesAndLeavesNoColliderInItsBuffers)
{
    Ref<Player> p = Rider();
    Ref<Z::GameObject> box = rt::New<Z::GameObject>(rt::NewString("Obstacle"));
    box->set_layer(kObstacleLayer);
    box->get_transform()->set_position(Z::Vector3(1.0f, 0.0f, 5.0f));
    box->AddComponent<Z::BoxCollider>();
    Z::Physics::SyncTransforms();
    LateralProbe::TrackProbeSample at;
    at.position = Z::Vector3(0.0f, 0.0f, 5.0f);
    at.side = Z::Vector3(1.0f, 0.0f, 0.0f);
    struct Case
    {
        float lateral;
        bool found;
    } cases[] = {{1.0f, true}, {0.2f, true}, {-0.1f, false}, {-1.0f, false}, {2.4f, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(p->IsObstacleAt(at, c.lateral), c.found) << c.lateral;
        for (int32_t i = 0; i < 32; ++i)
            EXPECT_FALSE((*p->m_hProbeResultsB)[i]) << i;
        EXPECT_EQ(p->m_hProbeList->get_Count(), 0);
    }
    // A box on another layer is no obstacle.
    box->set_layer(0);
    Z::Physics::SyncTransforms();
    EXPECT_FALSE(p->IsObstacleAt(at, 1.0f));
    box->set_layer(kObstacleLayer);
    Z::Physics::SyncTransforms();
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int32_t i = 0; i < 10; ++i)
        p->IsObstacleAt(at, 1.0f);
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
}
TEST_F(ZoneWorld, TheBoundsStepSlidesInFromAWallAndAsksForASwerveWithoutOne)
{
    // A wall across x in [1, 2], 4 high from y = -1, 20 long around z = 5.
    Ref<Z::GameObject> wall = rt::New<Z::GameObject>(rt::NewString("Wall"));
    wall->set_layer(kObstacleLayer);
    wall->get_transform()->set_position(Z::Vector3(1.5f, 1.0f, 5.0f));
    wall->AddComponent<Z::BoxCollider>()->set_size(Z::Vector3(1.0f, 4.0f, 20.0f));
    Z::Physics::SyncTransforms();
    struct Case
    {
        float lateral;
        float offset;  // after the step
        bool swerving;
        float side;
    } cases[] = {
        // Past the wall's edge less the radius: it slides to 1 - r - 0.1.
        {0.9f, 1.0f - 0.42f - 0.1f, false, 0.0f},
        // Clear of the wall: nothing.
        {0.3f, 0.3f, false, 0.0f},
        // Past the left bound with no wall there: a swerve back in.
        {-2.9f, -2.9f, true, -3.0f + 0.42f + 2.9f},
    };
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        p->m_vTrackPosition = Z::Vector3(0.0f, 0.0f, 5.0f);
        p->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
        p->m_fLateralOffset = c.lateral;
        p->OnTrackTime(0.0f, 0.0f);
        EXPECT_FLOAT_EQ(p->m_fLateralOffset, c.offset) << c.lateral;
        EXPECT_FLOAT_EQ(p->m_fExtraLateralOffset, c.lateral - c.offset) << "the character keeps its place";
        EXPECT_EQ(p->m_bSwerving, c.swerving) << c.lateral;
        if (c.swerving)
        {
            EXPECT_FLOAT_EQ(p->m_fSwerveSide, c.side);
        }
        EXPECT_FLOAT_EQ(p->m_vBounds.y, 1.0f) << "the wall edge replaces the bound";
        EXPECT_FLOAT_EQ(p->m_vBounds.x, -3.0f);
    }
}

TEST_F(ZoneWorld, AShotHittingABoxStopsAtItsHitAndScoresByItsAge)
{
    // A tunables record of its own for this test, the binary's put back.
    Ref<GameTunables> saved = Services::m_hTunables;
    Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
    GameTunables* g = Services::m_hTunables.Get();
    g->m_Motion9 = 1.0f;
    g->m_Motion12 = 100.0f;
    g->m_MotionCurve5 = rt::New<Z::AnimationCurve>();
    g->m_MotionCurve5->AddKey(Z::Keyframe(0.0f, 1.0f, -1.0f, -1.0f));
    g->m_MotionCurve5->AddKey(Z::Keyframe(1.0f, 0.0f, -1.0f, -1.0f));
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Target"));
    go->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 3.0f));
    Ref<Z::BoxCollider> box = go->AddComponent<Z::BoxCollider>();
    Z::Physics::SyncTransforms();
    struct Case
    {
        Z::Vector3 from, to;
        bool hits;
    } cases[] = {
        {{0, 0, 2}, {0, 0, 4}, true},       // through the box
        {{0, 0, 2.9f}, {0, 0, 3.1f}, true},  // inside it
        {{0, 0, 0}, {0, 0, 1}, false},       // short of it
        {{2, 0, 2}, {2, 0, 4}, false},       // beside it
    };
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        Ref<PlayerShot> s = rt::New<PlayerShot>();
        s->m_bActive = s->m_bFlying = true;
        s->m_fAge = 0.25f;
        s->m_vPrevPosition = c.from;
        s->m_vPosition = c.to;
        s->m_hRay = Z::Ray(c.from, c.to - c.from);
        s->m_fStep = (c.to - c.from).get_magnitude();
        p->m_hShots->Add(rt::New<PlayerShot>());  // not flying: skipped
        p->m_hShots->Add(s);
        int32_t score = -1;
        EXPECT_EQ(p->HitTestShots(box, false, &score), c.hits) << c.from.z;
        EXPECT_EQ(s->m_bFlying, !c.hits);
        EXPECT_EQ(score, c.hits ? 75 : 0);
        if (c.hits)
        {
            EXPECT_EQ(s->m_fAge, 1.0f);
            EXPECT_TRUE(s->m_bActive);
            // A second test finds no flying shot.
            EXPECT_FALSE(p->HitTestShots(box, true, &score));
        }
    }
    Services::m_hTunables = saved;
}
}  // namespace zonetest

ZERUZ_REGISTER(zonetest::ZoneSession)

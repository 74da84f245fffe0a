// Trigger zones over boxes in the physics world: the probe rays ahead of
// the moving player, priorities, re-arming, obstacle leads and the inner
// collider; the proximity scan; and the player's near-miss rays and
// obstacle test against those boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/GameSessionState.h"
#include "game/probes/TriggerZone.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "Runtime/Misc/TimeManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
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
    // A timed section turning about the z axis through the origin.
    bool m_bTimed;
    bool m_bReversed;
    float m_fCircumference;
    bool IsInTimedSection() override { return m_bTimed; }
    bool m_bGuarded;
    bool IsNoticeGuarded() override { return m_bGuarded; }
    bool IsSectionReversed() override { return m_bReversed; }
    float GetSectionCircumference() override { return m_bTimed ? m_fCircumference : 0.0f; }
    void RotateInSection(Ref<Z::Transform> t, int32_t useExtra, int32_t, float extra) override
    {
        if (m_bTimed && useExtra)
            t->RotateAround(Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(0.0f, 0.0f, 1.0f), extra);
    }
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
        ClearZones();
        PlayerProximity::Clear();
        Player::s_Rules = PlayerRules();
        ZoneWorld::TearDown();
    }
    void ClearZones()
    {
        for (Ref<Z::GameObject> go : m_Zones)
            Z::Object::DestroyImmediate(go.Get(), false);
        m_Zones.clear();
    }
    // A unit box zone of the given priority, armed.
    Ref<TriggerZone> Zone(int32_t priority, Z::Vector3 centre, float size = 1.0f, bool obstacle = false)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Zone"));
        go->get_transform()->set_position(centre);
        go->AddComponent<Z::BoxCollider>()->set_size(Z::Vector3(size, size, size));
        Ref<TriggerZone> z = obstacle ? Ref<TriggerZone>(go->AddComponent<ObstacleZone>()) : go->AddComponent<TriggerZone>();
        z->m_iPriority = priority;
        z->Arm();
        m_Zones.push_back(go);
        return z;
    }
    // A tracked player in the session with one probe at its root.
    Ref<Player> Runner()
    {
        Ref<Player> p = Rider();
        p->m_bTrackingActive = true;
        p->AddProbePoint(p->m_hRootNode->m_hTransform, 0.0f, 0.0f, 0.0f);
        m_hSession->SetPlayerRaw(p);
        return p;
    }
    // A tracked player checked for near misses with rays of length 2, every
    // frame's check past the interval.
    Ref<Player> NearMissRunner()
    {
        Player::s_Rules.nearMiss = true;
        Player::s_Rules.nearMissLength = 2.0f;
        Player::s_Rules.nearMissInterval = 0.05f;
        GameSessionState::SetUnscaledDeltaTime(0.1f);
        return Runner();
    }
    // The player moved from `from` to `to` in this frame.
    static void Move(const Ref<Player>& p, Z::Vector3 from, Z::Vector3 to)
    {
        p->m_hRootNode->m_hTransform->set_position(to);
        p->m_vFrameMove = to - from;
        for (int32_t i = 0; i < p->m_hProbePoints->get_Count(); ++i)
            p->m_hProbePoints->get_Item(i)->ComputeWorldPoint();
    }
    // The runner's zone pass of one engine frame (the scan, the zone ticks,
    // the priority decision, and the near-miss check of a taking-part
    // player); the scan is cleared unless asked to keep it.
    static Ref<TriggerZone> Frame(float t, bool keep = false, Ref<Character> player = nullptr)
    {
        GetTimeManager().Update();
        Z::Physics::SyncTransforms();
        Ref<TriggerZone> fired = LevelRunner::StepPlayerZones(0.016f, t, player);
        if (!keep)
            PlayerProximity::Clear();
        return fired;
    }
    static inline int32_t s_iFired = 0;
    static void CountFire() { ++s_iFired; }
    std::vector<Ref<Z::GameObject>> m_Zones;
};

TEST_F(PlayerZones, PriorityZeroFiresInItsTickAndTheGreatestPriorityWinsTheFrame)
{
    // Boxes on the path one unit ahead: the probe's ray reaches one step
    // plus 1.25, past the near face at 1.5.
    struct Case
    {
        std::vector<int32_t> priorities;
        int32_t winner;  // index of the zone that fires, -1 none; -2 the first collected
    } cases[] = {{{0}, 0}, {{3, 5}, 1}, {{5, 3}, 0}, {{5, 5}, -2}, {{-1}, -1}};
    for (const Case& c : cases)
    {
        Ref<Player> p = Runner();
        std::vector<Ref<TriggerZone>> zones;
        for (int32_t pr : c.priorities)
            zones.push_back(Zone(pr, Z::Vector3(0, 0, 2)));
        Move(p, Z::Vector3(0, 0, -1), Z::Vector3(0, 0, 0));
        GetTimeManager().Update();
        Z::Physics::SyncTransforms();
        PlayerProximity::Update(1.0f);
        ASSERT_EQ(PlayerProximity::s_iTriggerCount, static_cast<int32_t>(zones.size()));
        Ref<TriggerZone> first = (*PlayerProximity::TriggerZones())[0];
        for (int32_t i = 0; i < PlayerProximity::s_iTriggerCount; ++i)
            (*PlayerProximity::TriggerZones())[i]->Tick(0.016f, 1.0f);
        // A zone of priority 0 has fired inside its tick; the others wait.
        for (const Ref<TriggerZone>& z : zones)
            EXPECT_EQ(z->HasFired(), z->m_iPriority == 0);
        Ref<TriggerZone> fired = TriggerZone::FirePending(PlayerProximity::TriggerZones(), PlayerProximity::s_iTriggerCount);
        Ref<TriggerZone> expected = c.winner == -2 ? first : c.winner >= 0 ? zones[c.winner] : Ref<TriggerZone>();
        const bool inTick = expected && expected->m_iPriority == 0;
        EXPECT_EQ(fired.Get(), inTick ? nullptr : expected.Get()) << c.priorities.size();
        for (const Ref<TriggerZone>& z : zones)
        {
            EXPECT_EQ(z->HasFired(), z.Get() == expected.Get()) << z->m_iPriority;
            EXPECT_EQ(z->m_bArmed, z.Get() != expected.Get());
            EXPECT_FALSE(z->m_bPending);
        }
        PlayerProximity::Clear();
        ClearZones();
    }
}

TEST_F(PlayerZones, AZoneFiresTheFrameBeforeThePlayerReachesItAndOnlyOnceUntilReArmed)
{
    Ref<Player> p = Runner();
    Ref<TriggerZone> z = Zone(0, Z::Vector3(0, 0, 3));
    s_iFired = 0;
    z->add_Triggered(TriggerZone::Handler::Bind<&PlayerZones::CountFire>());
    // Near face at 2.5: from z 0 the ray reaches 2.25, from z 1 it reaches 3.25.
    Move(p, Z::Vector3(0, 0, -1), Z::Vector3(0, 0, 0));
    EXPECT_FALSE(Frame(1.0f));
    EXPECT_EQ(s_iFired, 0);
    Move(p, Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 1));
    Frame(1.1f);
    EXPECT_EQ(s_iFired, 1);
    EXPECT_TRUE(z->HasFired());
    // Still reached, and then inside: no second fire.
    for (float at : {2.0f, 3.0f})
    {
        Move(p, Z::Vector3(0, 0, at - 1.0f), Z::Vector3(0, 0, at));
        Frame(1.2f);
    }
    EXPECT_EQ(s_iFired, 1);
    z->Arm();
    Move(p, Z::Vector3(0, 0, 2), Z::Vector3(0, 0, 3));
    Frame(1.3f);
    EXPECT_EQ(s_iFired, 2);
    // Reset re-arms as well.
    z->Reset();
    EXPECT_TRUE(z->m_bArmed);
    EXPECT_FALSE(z->HasFired());
    EXPECT_EQ(z->m_iLastSeenFrame, -1);
}

TEST_F(PlayerZones, AZonePlacedInTheSceneFiresWithoutBeingArmed)
{
    // Placed in the level scene: constructed armed, started by the engine,
    // never armed by anyone.
    Ref<Player> p = Runner();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("PlacedZone"));
    m_Zones.push_back(go);
    go->get_transform()->set_position(Z::Vector3(0, 0, 2));
    go->AddComponent<Z::BoxCollider>()->set_size(Z::Vector3(1, 1, 1));
    Ref<TriggerZone> z = go->AddComponent<TriggerZone>();
    z->Start();
    EXPECT_TRUE(z->m_bInitialised);
    const int32_t id = z->GetId();
    EXPECT_GT(id, 0);
    s_iFired = 0;
    z->add_Triggered(TriggerZone::Handler::Bind<&PlayerZones::CountFire>());
    Move(p, Z::Vector3(0, 0, -1), Z::Vector3(0, 0, 0));
    Frame(1.0f);
    EXPECT_TRUE(z->HasFired());
    EXPECT_EQ(s_iFired, 1);
    // A later arm neither makes it anew nor registers it twice.
    z->Arm();
    EXPECT_EQ(z->GetId(), id);
    Move(p, Z::Vector3(0, 0, -1), Z::Vector3(0, 0, 0));
    GetTimeManager().Update();
    Z::Physics::SyncTransforms();
    PlayerProximity::Update(2.0f);
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 1);
    PlayerProximity::Clear();
}

TEST_F(PlayerZones, ARefusedFireAStillPlayerAndAFarZoneChangeNothing)
{
    Ref<Player> p = Runner();
    Ref<TriggerZone> z = Zone(0, Z::Vector3(0, 0, 0));
    s_iFired = 0;
    z->add_Triggered(TriggerZone::Handler::Bind<&PlayerZones::CountFire>());
    // Standing inside the box without moving.
    Move(p, Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 0));
    Frame(1.0f);
    EXPECT_TRUE(z->m_bArmed);
    EXPECT_EQ(s_iFired, 0);
    // The player refuses the zone's kind: Fire leaves it armed and quiet.
    p->m_bActive = false;
    z->Fire();
    EXPECT_TRUE(z->m_bArmed);
    EXPECT_FALSE(z->HasFired());
    EXPECT_EQ(s_iFired, 0);
    p->m_bActive = true;
    z->Fire();
    EXPECT_TRUE(z->HasFired());
    EXPECT_EQ(s_iFired, 1);
    ClearZones();
    // A movement of 1000 puts zones 1000 away in the query; the one at
    // 1000 is never tested (its bounds are never measured), the nearer is.
    Ref<TriggerZone> atLimit = Zone(0, Z::Vector3(0, 0, 1000.0f));
    Ref<TriggerZone> inside = Zone(0, Z::Vector3(0, 0, 999.5f));
    Move(p, Z::Vector3(0, 0, -1000.0f), Z::Vector3(0, 0, 0));
    Frame(2.0f);
    EXPECT_TRUE(atLimit->m_bBoundsDirty);
    EXPECT_FALSE(inside->m_bBoundsDirty);
    EXPECT_FALSE(atLimit->HasFired());
}

TEST_F(PlayerZones, ObstacleZonesSkipTheFirstFrameAfterAGapAndMeasureTheirLead)
{
    Ref<Player> p = Runner();
    // Near face at 2.5; the obstacle ray reaches two steps plus 1.25.
    Ref<TriggerZone> z = Zone(0, Z::Vector3(0, 0, 3), 1.0f, true);
    EXPECT_TRUE(z->m_bIsObstacle);
    Move(p, Z::Vector3(0, 0, -1), Z::Vector3(0, 0, 0));
    GetTimeManager().Update();
    Z::Physics::SyncTransforms();
    PlayerProximity::Update(1.0f);
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 0);
    ASSERT_EQ(PlayerProximity::s_iObstacleCount, 1);
    EXPECT_TRUE(z->m_bResetPrevious);
    z->Tick(0.016f, 1.0f);
    EXPECT_FALSE(z->HasFired()) << "first frame after the gap";
    PlayerProximity::Clear();
    // The next engine frame is consecutive: the sweep runs, in the
    // runner's obstacle step (its trigger-zone pass leaves obstacles alone).
    Frame(1.1f, true);
    EXPECT_FALSE(z->m_bResetPrevious);
    EXPECT_FALSE(z->HasFired());
    LevelRunner::StepObstacleZones(0.016f, 1.1f);
    PlayerProximity::Clear();
    EXPECT_TRUE(z->HasFired());
    EXPECT_FLOAT_EQ(z->m_fLeadFrames, 2.5f - 2.25f);
}

TEST_F(PlayerZones, ObstacleZonesFireOnlyWithinTheirFramesAndTellTheSessionTheirLead)
{
    // Level time 1.1 is frame 66; the zone's near face at 2.5 lies 0.25
    // past the reach of a unit step without the lead (two steps plus 1.25).
    struct Case
    {
        int32_t start, end;
        bool blocked, guarded, fires;
    } cases[] = {{0, 28800, false, false, true}, {66, 66, false, false, true}, {67, 28800, false, false, false},
                 {0, 65, false, false, false},   {0, 28800, true, false, false}, {0, 28800, false, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " blocked " << c.blocked << " guarded " << c.guarded);
        const int32_t sent = m_hSession->m_iNoticeCount;
        m_hSession->m_bGuarded = c.guarded;
        Ref<Player> p = Runner();
        p->m_iBlockCount = c.blocked ? 1 : 0;
        Ref<ObstacleZone> z = rt::Cast<ObstacleZone>(Zone(0, Z::Vector3(0, 0, 3), 1.0f, true));
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->GetKind(), 2);
        EXPECT_EQ(z->m_iEndFrame, 28800) << "the default window is the whole level";
        EXPECT_TRUE(z->m_bBlocking);
        z->m_iStartFrame = c.start, z->m_iEndFrame = c.end;
        z->m_iEventId = 7, z->m_bSessionFlag = true;
        Move(p, Z::Vector3(0, 0, -1), Z::Vector3(0, 0, 0));
        for (float t : {1.0f, 1.1f})
        {
            Frame(t, true);
            LevelRunner::StepObstacleZones(0.016f, t);
            PlayerProximity::Clear();
        }
        EXPECT_EQ(z->HasFired(), c.fires);
        EXPECT_EQ(z->m_bArmed, false) << "fired, or out of its window or blocked";
        EXPECT_EQ(m_hSession->m_iNoticeCount - sent, c.fires && !c.guarded ? 1 : 0);
        if (c.fires && !c.guarded)
        {
            EXPECT_TRUE(m_hSession->m_bNoticeFlag);
            EXPECT_EQ(m_hSession->m_iNoticeEvent, 7);
            EXPECT_FLOAT_EQ(m_hSession->m_fNoticeLead, 2.5f - 2.25f);
            EXPECT_FALSE(m_hSession->m_bNoticeHit);
        }
        ClearZones();
    }
}

TEST_F(PlayerZones, AnObstacleZonesResetClearsItsHitAndArmsItOnlyWithinItsFrames)
{
    Ref<Player> p = Runner();
    Ref<ObstacleZone> z = rt::Cast<ObstacleZone>(Zone(0, Z::Vector3(0, 0, 3), 1.0f, true));
    ASSERT_NE(z, nullptr);
    z->m_iStartFrame = 100, z->m_iEndFrame = 200;
    for (float t : {1.0f, 2.0f, 3.5f})
    {
        PlayerProximity::Reset(t);
        z->m_bHit = true;
        z->MarkFired();
        z->Reset();
        EXPECT_FALSE(z->m_bHit);
        EXPECT_FALSE(z->HasFired());
        EXPECT_EQ(z->m_bArmed, t == 2.0f) << "frame " << PlayerProximity::s_iFrame;
    }
    PlayerProximity::Reset(2.0f);
    p->m_iBlockCount = 1;
    PlayerProximity::s_bPlayerBlocked = true;
    z->Reset();
    EXPECT_FALSE(z->m_bArmed) << "a blocked player";
    PlayerProximity::Clear();
    PlayerProximity::s_bPlayerBlocked = false;
}

TEST_F(PlayerZones, AProbeInsideTheBoxCastsTheInnerRayFromAUnitBehindAndTwoLonger)
{
    for (bool obstacle : {false, true})
    {
        Ref<Player> p = Runner();
        Ref<TriggerZone> z = Zone(0, Z::Vector3(0, 0, 0), 10.0f, obstacle);
        Ref<Z::SphereCollider> inner = z->get_gameObject()->AddComponent<Z::SphereCollider>();
        inner->set_center(Z::Vector3(0, 0, 3));
        inner->set_radius(0.5f);
        z->m_bInitialised = false;
        z->Init();
        ASSERT_EQ(z->m_hInner.Get(), static_cast<Z::Collider*>(inner.Get()));
        Move(p, Z::Vector3(0, 0, -1), Z::Vector3(0, 0, 0));
        GetTimeManager().Update();
        Z::Physics::SyncTransforms();
        PlayerProximity::Update(1.0f);
        z->m_bResetPrevious = false;  // seen last frame
        z->Tick(0.016f, 1.0f);
        EXPECT_FALSE(z->m_bHitBox);
        EXPECT_TRUE(z->m_bHitInner);
        EXPECT_TRUE(z->HasFired());
        const float base = 1.0f + 1.25f, reach = obstacle ? 2.0f + 1.25f : base;
        EXPECT_FLOAT_EQ(z->m_SweepRay.get_origin().z, -1.0f);
        EXPECT_FLOAT_EQ(z->m_fRayLength, reach + 2.0f);
        // The sphere's front at 2.5 lies 3.5 from the moved origin.
        EXPECT_FLOAT_EQ(z->m_SweepHit.get_distance(), 3.5f);
        EXPECT_FLOAT_EQ(z->m_fLeadFrames, obstacle ? 3.5f - base - 1.0f : 0.0f);
        PlayerProximity::Clear();
        ClearZones();
    }
}

TEST_F(PlayerZones, TheScanCollectsEachZoneOnceAndMarksZonesBackInRange)
{
    Ref<Player> p = Runner();
    Ref<TriggerZone> z = Zone(0, Z::Vector3(0, 0, 20));
    z->get_gameObject()->AddComponent<Z::SphereCollider>()->set_radius(0.8f);
    z->m_bArmed = false;  // keeps it from firing while the scan is watched
    Move(p, Z::Vector3(0, 0, 19), Z::Vector3(0, 0, 20));
    Frame(1.0f, true);
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 1) << "two colliders, one entry";
    EXPECT_FALSE(z->m_bResetPrevious) << "cleared by its tick";
    PlayerProximity::Clear();
    Move(p, Z::Vector3(0, 0, 20), Z::Vector3(0, 0, 21));
    Frame(1.1f, true);
    EXPECT_FALSE(z->m_bResetPrevious);
    PlayerProximity::Clear();
    // Out of range for a frame, then back.
    Move(p, Z::Vector3(0, 0, 59), Z::Vector3(0, 0, 60));
    Frame(1.2f, true);
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 0);
    PlayerProximity::Clear();
    Move(p, Z::Vector3(0, 0, 19), Z::Vector3(0, 0, 20));
    GetTimeManager().Update();
    Z::Physics::SyncTransforms();
    PlayerProximity::Update(1.3f);
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 1);
    EXPECT_TRUE(z->m_bResetPrevious);
    PlayerProximity::Clear();
    // Without a player the query runs around the last position.
    m_hSession->SetPlayerRaw(nullptr);
    GetTimeManager().Update();
    PlayerProximity::Update(1.4f);
    EXPECT_EQ(PlayerProximity::s_vPosition, Z::Vector3(0, 0, 20));
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 1);
    EXPECT_FALSE(PlayerProximity::s_hPlayer);
}

// The scan names a zone by the collider it registered: two zones sharing
// one object are both collected, an obstacle zone goes to the obstacle
// list by its kind, and a zone removed from its object is not collected
// through the collider it once registered.
TEST_F(PlayerZones, ZonesAreFoundByTheirCollidersSharedOrRemovedAlike)
{
    Ref<Player> p = Runner();
    Ref<TriggerZone> first = Zone(0, Z::Vector3(0, 0, 20));
    Ref<TriggerZone> second = first->get_gameObject()->AddComponent<TriggerZone>();
    second->Arm();
    Ref<TriggerZone> obstacle = Zone(0, Z::Vector3(2, 0, 20), 1.0f, true);
    Ref<TriggerZone> removed = Zone(0, Z::Vector3(-2, 0, 20));
    for (const Ref<TriggerZone>& z : {first, second, removed})
        z->m_bArmed = false;
    auto collected = [](const Ref<TriggerZone>& z) {
        for (int32_t i = 0; i < PlayerProximity::s_iTriggerCount; ++i)
            if ((*PlayerProximity::TriggerZones())[i].Get() == z.Get())
                return true;
        return false;
    };
    Move(p, Z::Vector3(0, 0, 18), Z::Vector3(0, 0, 19));
    Frame(1.0f, true);
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 3);
    EXPECT_TRUE(collected(first));
    EXPECT_TRUE(collected(second));
    EXPECT_TRUE(collected(removed));
    ASSERT_EQ(PlayerProximity::s_iObstacleCount, 1);
    EXPECT_EQ((*PlayerProximity::ObstacleZones())[0].Get(), obstacle.Get());
    PlayerProximity::Clear();
    Z::Object::DestroyImmediate(removed.Get(), false);
    Move(p, Z::Vector3(0, 0, 18), Z::Vector3(0, 0, 19));
    Frame(1.1f, true);
    EXPECT_EQ(PlayerProximity::s_iTriggerCount, 2);
    EXPECT_TRUE(collected(first));
    EXPECT_TRUE(collected(second));
    PlayerProximity::Clear();
}

TEST_F(PlayerZones, RideModeProbesLeaveWithTheirModeAndASeekLeavesThePlayerStill)
{
    struct Case
    {
        int32_t mode;
        std::vector<int32_t> kept;
    } cases[] = {{0, {0, 3}}, {1, {0, 1, 3}}, {2, {0, 2, 3}}};
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        m_hSession->SetPlayerRaw(p);
        p->m_eRideMode = c.mode;
        for (int32_t kind : {0, 1, 2, 3})
        {
            p->AddProbePoint(p->m_hRootNode->m_hTransform, 0.0f, 0.0f, 0.0f);
            p->m_hProbePoints->get_Item(p->m_hProbePoints->get_Count() - 1)->m_iKind = kind;
        }
        Move(p, Z::Vector3(0, 0, 4), Z::Vector3(0, 0, 5));
        PlayerProximity::Update(2.0f);
        EXPECT_EQ(PlayerProximity::s_hProbes.Get(), p->m_hProbePoints.Get()) << "the player's own list";
        std::vector<int32_t> kept;
        for (int32_t i = 0; i < p->m_hProbePoints->get_Count(); ++i)
            kept.push_back(p->m_hProbePoints->get_Item(i)->m_iKind);
        EXPECT_EQ(kept, c.kept) << c.mode;
        EXPECT_FALSE(PlayerProximity::s_bPlayerStill);
        EXPECT_FLOAT_EQ(PlayerProximity::s_fDistance, 1.0f);
        // A seek: the player counts as still where it stands.
        PlayerProximity::Reset(3.0f);
        EXPECT_TRUE(PlayerProximity::s_bPlayerStill);
        EXPECT_EQ(PlayerProximity::s_vMove, Z::Vector3());
        EXPECT_EQ(PlayerProximity::s_fDistance, 0.0f);
        EXPECT_EQ(PlayerProximity::s_vPosition, Z::Vector3(0, 0, 5));
        EXPECT_EQ(PlayerProximity::s_vPreviousPosition, Z::Vector3(0, 0, 5));
        PlayerProximity::Clear();
    }
}

TEST_F(PlayerZones, ANearMissIsReportedOncePerZoneUntilACheckHitsNothing)
{
    Ref<Player> p = NearMissRunner();
    Ref<TriggerZone> side = Zone(1, Z::Vector3(1.5f, 0, 0));
    // Without the scan's zones the check hits nothing.
    auto check = [&](bool withZone) {
        Frame(1.0f, true);
        if (!withZone)
            PlayerProximity::Clear();
        p->CheckNearMiss();
        PlayerProximity::Clear();
    };
    check(true);
    ASSERT_EQ(ZoneSession::s_Reports.size(), 1u);
    EXPECT_EQ(ZoneSession::s_Reports[0].first, 8);
    EXPECT_TRUE(side->m_bPassed);
    EXPECT_EQ(p->m_iNearMissZone, side->GetId());
    check(true);
    EXPECT_EQ(ZoneSession::s_Reports.size(), 1u);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, 0);
    check(true);
    EXPECT_EQ(ZoneSession::s_Reports.size(), 2u);
    // Within the interval after a report nothing is checked.
    GameSessionState::SetUnscaledDeltaTime(0.01f);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, side->GetId());
    GameSessionState::SetUnscaledDeltaTime(0.1f);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, 0);
    check(true);
    // A running hit timer skips the check.
    p->ExtendHitTimer(1.0f);
    check(false);
    EXPECT_EQ(p->m_iNearMissZone, side->GetId());
}

// The runner's zone pass checks the taking-part player for a near miss
// against the zones it has just scanned; a pass without the player (slot 0
// not in the level's mask) checks nothing.
TEST_F(PlayerZones, TheRunnersZonePassChecksTheTakingPartPlayerForANearMissOfTheScannedZones)
{
    Ref<Player> p = NearMissRunner();
    Ref<TriggerZone> side = Zone(1, Z::Vector3(-1.5f, 0, 0));
    side->m_bArmed = false;
    Frame(1.0f);
    EXPECT_TRUE(ZoneSession::s_Reports.empty()) << "no player handed to the pass";
    EXPECT_FALSE(side->m_bPassed);
    Frame(1.1f, false, p);
    ASSERT_EQ(ZoneSession::s_Reports.size(), 1u);
    EXPECT_EQ(ZoneSession::s_Reports[0].first, 8);
    EXPECT_TRUE(side->m_bPassed);
    EXPECT_EQ(p->m_iNearMissZone, side->GetId());
    // The zone one ray length and a half away is out of reach.
    ZoneSession::s_Reports.clear();
    side->get_transform()->set_position(Z::Vector3(-3.6f, 0, 0));
    Frame(1.2f, false, p);
    EXPECT_TRUE(ZoneSession::s_Reports.empty());
    EXPECT_EQ(p->m_iNearMissZone, 0);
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
        Ref<Player> p = Runner();
        p->m_eRideMode = c.mode;
        p->m_fZoneSuspendTime = c.suspended ? 1.0f : -1.0f;
        Zone(1, c.centre)->m_bArmed = false;
        Frame(1.0f, true);
        p->CheckNearMiss();
        PlayerProximity::Clear();
        EXPECT_EQ(ZoneSession::s_Reports.size(), c.reported ? 1u : 0u) << c.centre.x << " " << c.centre.y << " " << c.mode;
        ClearZones();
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
TEST_F(ZoneWorld, InATimedSectionTheWallsAlongTheArcLimitTheLateralStep)
{
    // The rider stands 10 above the section's axis; one probe turns it
    // four units of arc either way, so its ray runs from 11 above the
    // axis along the chord towards the turned point, meeting a wall
    // plane x = +-w at h = w / cos(a / 2).
    const float radius = 10.0f, r = 0.42f;
    const float a = 360.0f / (6.2831855f * radius) * 4.0f;
    const float halfCos = std::cos(a * 0.5f * 3.14159265f / 180.0f);
    // Which side of x each probe looks at, from the turn it makes.
    auto sideOf = [](float angle) { return (Z::Quaternion::AngleAxis(angle, Z::Vector3(0.0f, 0.0f, 1.0f)) * Z::Vector3(0.0f, 11.0f, 0.0f)).x > 0.0f ? 1.0f : -1.0f; };
    struct Case
    {
        bool reversed;
        float gap;
        int32_t wallProbe;  // 0: no wall, else the probe whose side has it
        float beyond;       // the hit distance less the radius
        float step;
        int32_t side;
        bool distanceSet;
    } cases[] = {
        {false, 0.5f, 1, 0.05f, 0.0f, 1, true},           // nearer than r + 0.1: stopped
        {false, 0.5f, 1, 2.1f, 0.5f, 1, true},            // r + 2.1: whole
        {false, 0.5f, 1, 1.1f, 0.25f, 1, true},           // halfway
        {false, -0.5f, 1, 0.05f, -0.5f, 0, false},        // moving away from it
        {false, -0.5f, 2, 1.1f, -0.25f, 2, true},         // the second probe's side
        {false, 0.5f, 2, 1.1f, 0.5f, 0, true},            // wrong side: only the distance
        {true, -0.5f, 1, 0.05f, 0.0f, 1, true},           // reversed: the first probe turns back
        {true, 0.5f, 2, 1.1f, 0.25f, 2, true},
        {false, 0.5f, 0, 0.0f, 0.5f, 0, false},
    };
    for (const Case& c : cases)
    {
        m_hSession->m_bTimed = true;
        m_hSession->m_bReversed = c.reversed;
        m_hSession->m_fCircumference = 6.2831855f * radius;
        Ref<Player> p = Rider();
        p->m_fRadius = r;
        p->m_iWallMask = 1 << kObstacleLayer;
        p->m_fWallDistance = 99.0f;
        Ref<Z::Transform> root = p->m_hRootNode->m_hTransform;
        root->set_localPosition(Z::Vector3(0.0f, radius, 0.0f));
        Ref<Z::GameObject> wall;
        if (c.wallProbe != 0)
        {
            const float first = c.reversed ? -a : a;
            const float x = sideOf(c.wallProbe == 1 ? first : -first);
            const float w = (r + c.beyond) * halfCos;
            wall = rt::New<Z::GameObject>(rt::NewString("Wall"));
            wall->set_layer(kObstacleLayer);
            wall->get_transform()->set_position(Z::Vector3(x * (w + 0.5f), radius, 0.0f));
            wall->AddComponent<Z::BoxCollider>()->set_size(Z::Vector3(1.0f, 40.0f, 40.0f));
            Z::Physics::SyncTransforms();
        }
        const float s = p->ProbeSectionWalls(root, c.gap);
        EXPECT_NEAR(s, c.step, 1e-4f) << c.reversed << " " << c.gap << " " << c.wallProbe << " " << c.beyond;
        EXPECT_EQ(p->m_iWallSide, c.side) << c.wallProbe << " " << c.beyond;
        EXPECT_NEAR(p->m_fWallDistance, c.distanceSet ? r + c.beyond : 99.0f, 1e-3f) << c.wallProbe << " " << c.beyond;
        // The root is back where it stood.
        EXPECT_LT((root->get_localPosition() - Z::Vector3(0.0f, radius, 0.0f)).get_magnitude(), 1e-4f);
        EXPECT_GT(Z::Quaternion::Dot(root->get_localRotation(), Z::Quaternion::get_identity()), 0.99999f);
        if (wall != nullptr)
            Z::Object::DestroyImmediate(wall.Get(), false);
    }
    // Outside a section there is no arc: the whole step.
    m_hSession->m_bTimed = false;
    Ref<Player> p = Rider();
    EXPECT_EQ(p->ProbeSectionWalls(p->m_hRootNode->m_hTransform, 0.5f), 0.5f);
}

}  // namespace zonetest

ZERUZ_REGISTER(zonetest::ZoneSession)

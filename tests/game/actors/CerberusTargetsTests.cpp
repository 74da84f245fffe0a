// The boss encounter's targets over a runner whose two anchors carry
// tagged wolves and obstacles, each with a throw zone whose points are its
// hit points, a boss with three named heads, and a game camera looking
// down +z from the origin: damage from the zones' reports, kills on and
// off screen, hits on the dead, the pushed obstacle, the heads' props and
// the side objects.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "game/actors/CerberusEncounterActor.h"
#include "game/actors/ThrowTargetZone.h"
#include "game/camera/GameCamera.h"
#include "game/levelobjects/LevelObject.h"
#include "game/services/ScreenMetrics.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ScriptModuleJoin.h"
#include "tests/game/flow/FixedScreen.h"

namespace cerberustargettest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Keeps the placed score events.
struct CerberusSession : GameFlowController
{
    struct Placed
    {
        int32_t kind;
        float x, y;
    };
    std::vector<Placed> m_Placed;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    void SendScoreEventAt(int32_t kind, int32_t, float x, float y, float) override { m_Placed.push_back({kind, x, y}); }
    ZERUZ_CLASS(CerberusSession, GameFlowController, "Game.dll", "CerberusTargetTests", "CerberusSession") {}
};

constexpr uint32_t kCerberusWolfTag = kFirstUserTag + 151;
constexpr uint32_t kCerberusObstacleTag = kFirstUserTag + 152;

Ref<Z::GameObject> CerberusObject(const char* name, Ref<Z::GameObject> parent)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

class CerberusTargets : public actortest::ActorSessionFixture<CerberusSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        // The object factory's sound voices and the targets' animators are
        // wrapped by their modules' classes.
        actortest::JoinScriptModule("ZeruzEngine.AudioModule.dll");
        actortest::JoinScriptModule("ZeruzEngine.AnimationModule.dll");
        // The level's tags, in a tag manager of the test's own when the
        // world has none.
        if (GetTagManagerPtr() == nullptr)
        {
            m_Tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(kTagManager, m_Tags);
        }
        GetTagManager().RegisterTag(kCerberusWolfTag, CerberusEncounterActor::kWolfTag);
        GetTagManager().RegisterTag(kCerberusObstacleTag, CerberusEncounterActor::kObstacleTag);
        // A screen of fixed size for the camera to project onto.
        m_PreviousScreen = Services::m_hScreenMetrics;
        m_FixedScreen = gametest::InstallFixedScreen();
        Services::m_hScreenMetrics = nullptr;
        Ref<Z::GameObject> view = CerberusObject(GameCamera::kCameraObjectName, nullptr);
        Ref<Z::Camera> camera = view->AddComponent<Z::Camera>();
        camera->set_farClipPlane(100.0f);
        m_Runner->m_hCamera = rt::New<GameCamera>(m_Runner, view);
        m_Session->m_hRunner = m_Runner;
        m_Runner->m_hAnchorA = CerberusObject("AnchorA", nullptr);
        m_Runner->m_hAnchorB = CerberusObject("AnchorB", nullptr);
        // Two wolves on anchor A (in view, and behind the camera), one on
        // B; two obstacles; each target's zone on a child.
        m_Wolves = {Target("Wolf0", m_Runner->m_hAnchorA, kCerberusWolfTag, Z::Vector3(0.0f, 0.0f, 10.0f), 30),
                    Target("Wolf1", m_Runner->m_hAnchorA, kCerberusWolfTag, Z::Vector3(0.0f, 0.0f, -10.0f), 30),
                    Target("Wolf2", m_Runner->m_hAnchorB, kCerberusWolfTag, Z::Vector3(2.0f, 0.0f, 10.0f), 30)};
        m_Obstacles = {Target("Rock0", m_Runner->m_hAnchorB, kCerberusObstacleTag, Z::Vector3(-2.0f, 0.0f, 10.0f), 100),
                       Target("Rock1", m_Runner->m_hAnchorB, kCerberusObstacleTag, Z::Vector3(-2.0f, 0.0f, 20.0f), 100)};
        Ref<Z::GameObject> boss = CerberusObject("Boss", nullptr);
        for (const char* name : CerberusEncounterActor::kHeadNames)
        {
            Ref<Z::GameObject> head = CerberusObject(name, boss);
            head->get_transform()->set_position(Z::Vector3(0.0f, 2.0f, 15.0f));
            m_Heads.push_back(head->get_transform());
        }
        m_Actor = CerberusObject("Actor", nullptr)->AddComponent<CerberusEncounterActor>();
        m_Actor->m_hBoss = boss->get_transform();
        m_Actor->m_iHeadHitPoints = 50;
        m_Actor->Init(m_Runner);
        m_Actor->OnSeek();
    }
    void TearDown() override
    {
        std::vector<CerberusSession::Placed>().swap(m_Session->m_Placed);
        gametest::RestoreScreen(m_FixedScreen);
        Services::m_hScreenMetrics = m_PreviousScreen;
        m_PreviousScreen = nullptr;
        m_Actor = nullptr;
        m_Wolves.clear();
        m_Obstacles.clear();
        m_Heads.clear();
        ActorSessionFixture::TearDown();
        if (m_Tags != nullptr)
        {
            SetManagerPtrInContext(kTagManager, nullptr);
            DestroySingleObject(m_Tags);
            m_Tags = nullptr;
        }
    }
    // A tagged target under the anchor whose zone (on a child) reports.
    Ref<Z::Transform> Target(const char* name, Ref<Z::GameObject> anchor, uint32_t tag, Z::Vector3 at, int32_t points)
    {
        Ref<Z::GameObject> go = CerberusObject(name, anchor);
        static_cast<::GameObject*>(go->m_CachedPtr)->SetTag(static_cast<uint16_t>(tag));
        go->get_transform()->set_position(at);
        Ref<ThrowTargetZone> zone = CerberusObject("Zone", go)->AddComponent<ThrowTargetZone>();
        zone->m_iPoints = points;
        return zone->get_transform();
    }
    std::vector<int32_t> PlacedKinds()
    {
        std::vector<int32_t> kinds;
        for (const CerberusSession::Placed& p : m_Session->m_Placed)
            kinds.push_back(p.kind);
        return kinds;
    }
    TagManager* m_Tags = nullptr;
    void* m_FixedScreen = nullptr;
    Ref<ScreenMetrics> m_PreviousScreen;
    Ref<CerberusEncounterActor> m_Actor;
    std::vector<Ref<Z::Transform>> m_Wolves, m_Obstacles, m_Heads;
};

TEST_F(CerberusTargets, TheTargetsAreGatheredFromBothAnchorsWithTheirZonesPoints)
{
    ASSERT_EQ(m_Actor->m_hWolves->get_Count(), 3);
    ASSERT_EQ(m_Actor->m_hObstacles->get_Count(), 2);
    ASSERT_EQ(m_Actor->m_hHeads->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Actor->m_hWolves->get_Item(i)->m_iIndex, i);
        EXPECT_EQ(m_Actor->m_hWolves->get_Item(i)->m_iHitPoints, 30);
        EXPECT_EQ(m_Actor->m_hHeads->get_Item(i)->m_iHitPoints, 50) << "heads take the actor's hit points";
    }
    EXPECT_EQ(m_Actor->m_hObstacles->get_Item(1)->m_iHitPoints, 100);
}

TEST_F(CerberusTargets, AWolfKilledOnScreenScoresAtItsPlaceOneOffScreenWithoutAndTheDeadTakeNoMore)
{
    // Wolf 0 in view: a hit, then the kill, both placed.
    m_Actor->OnTriggerVolume(m_Wolves[0], 20);
    EXPECT_EQ(m_Actor->m_hWolves->get_Item(0)->m_iHitPoints, 10);
    m_Actor->OnTriggerVolume(m_Wolves[0], 20);
    Ref<WolfTarget> w0 = m_Actor->m_hWolves->get_Item(0);
    EXPECT_TRUE(w0->m_bDead);
    EXPECT_FALSE(w0->m_hNode->m_hGameObject->get_activeSelf());
    EXPECT_EQ(PlacedKinds(), (std::vector<int32_t>{CerberusEncounterActor::kHitEvent, CerberusEncounterActor::kKillEvent}));
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 1);
    // Straight ahead: the screen offset of the view's centre.
    EXPECT_NEAR(m_Session->m_Placed[1].x, 0.0f, 1e-3f);
    EXPECT_NEAR(m_Session->m_Placed[1].y, 0.0f, 1e-3f);

    // Wolf 1 behind the camera: killed at once, its events unplaced.
    m_Session->m_Placed.clear();
    m_Actor->OnTriggerVolume(m_Wolves[1], 30);
    EXPECT_TRUE(m_Actor->m_hWolves->get_Item(1)->m_bDead);
    EXPECT_TRUE(m_Session->m_Placed.empty()) << "off screen the kill has no place";
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 2);

    // The dead take no hits.
    m_Actor->OnTriggerVolume(m_Wolves[0], 20);
    EXPECT_EQ(w0->m_iHitPoints, -10);
    EXPECT_TRUE(m_Session->m_Placed.empty());
    EXPECT_EQ(m_Session->GetCameraShakeCount(), 2);
    // A restart brings them back.
    m_Actor->OnSeek();
    EXPECT_FALSE(w0->m_bDead);
    EXPECT_EQ(w0->m_iHitPoints, 30);
}

TEST_F(CerberusTargets, AnObstacleHitFiveTimesIsPushedTowardSpeedTenAndADestroyedOneTakesNoMore)
{
    for (int32_t i = 0; i < 5; ++i)
        m_Actor->OnTriggerVolume(m_Obstacles[0], 10);
    Ref<ObstacleTarget> o = m_Actor->m_hObstacles->get_Item(0);
    EXPECT_EQ(o->m_iHits, 5);
    EXPECT_EQ(o->m_iHitPoints, 50);
    std::vector<float> speeds;
    for (int32_t f = 0; f < 60; ++f)
    {
        m_Actor->TickEarly(1.0f / 60.0f, 0.0f);
        speeds.push_back(o->m_fSpeed);
    }
    EXPECT_NEAR(speeds[0], 10.0f * 16.0f / 60.0f, 1e-4f) << "a sixteenth-per-second step toward 2 per hit";
    EXPECT_GT(speeds[59], 9.99f);
    EXPECT_LE(speeds[59], 10.0f);
    EXPECT_EQ(m_Actor->m_hObstacles->get_Item(1)->m_fSpeed, 0.0f) << "an obstacle never hit stays";

    m_Actor->OnTriggerVolume(m_Obstacles[0], 60);
    EXPECT_TRUE(o->m_bDestroyed);
    EXPECT_FALSE(o->m_hNode->m_hGameObject->get_activeSelf());
    const size_t events = m_Session->m_Placed.size();
    m_Actor->OnTriggerVolume(m_Obstacles[0], 60);
    EXPECT_EQ(o->m_iHits, 6) << "a destroyed obstacle counts no hit";
    EXPECT_EQ(m_Session->m_Placed.size(), events);
}

TEST_F(CerberusTargets, HeadsKeepTheirPropsByIdAndADeadHeadLetsThemGo)
{
    Ref<Z::GameObject> a = CerberusObject("PropA", nullptr), b = CerberusObject("PropB", nullptr), c = CerberusObject("PropC", nullptr);
    m_Actor->OnPropAttached(1008, a, false);
    m_Actor->OnPropAttached(1015, b, false);
    m_Actor->OnPropAttached(1021, c, false);
    m_Actor->OnPropAttached(1002, c, false);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(0)->m_hSpawned->get_Count(), 1);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(1)->m_hSpawned->get_Count(), 1);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(2)->m_hSpawned->get_Count(), 0) << "ids 1021 and 1002 belong to no head";
    m_Actor->OnPropDetached(b);
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(1)->m_hSpawned->get_Count(), 0);

    // Head 0 hit to death: 5 then 6, and its unlisted prop destroyed.
    m_Actor->OnTriggerVolume(m_Heads[0], 30);
    m_Actor->OnTriggerVolume(m_Heads[0], 30);
    EXPECT_EQ(PlacedKinds(), (std::vector<int32_t>{CerberusEncounterActor::kHitEvent, CerberusEncounterActor::kKillEvent}));
    EXPECT_EQ(m_Actor->m_hHeads->get_Item(0)->m_hSpawned->get_Count(), 0);
    behaviourtest::Frame();
    EXPECT_TRUE(a == nullptr) << "destroyed at the frame's end";
    // A dead head keeps scoring kills.
    m_Actor->OnTriggerVolume(m_Heads[0], 1);
    EXPECT_EQ(PlacedKinds().back(), CerberusEncounterActor::kKillEvent);
}

TEST_F(CerberusTargets, ASideObjectFoundByItsGrandparentsLongerNameScoresOncePerTransform)
{
    Ref<Z::GameObject> side = CerberusObject("SideObject_07", nullptr);
    side->get_transform()->set_position(Z::Vector3(0.0f, 0.0f, 12.0f));
    Ref<Z::Transform> zone = CerberusObject("Zone", CerberusObject("Part", side))->get_transform();
    Ref<Z::Transform> other = CerberusObject("Zone", CerberusObject("Part", side))->get_transform();
    Ref<Z::Transform> unrelated = CerberusObject("Zone", CerberusObject("Part", CerberusObject("Tree", nullptr)))->get_transform();
    m_Actor->OnTriggerVolume(zone, 10);
    m_Actor->OnTriggerVolume(zone, 10);
    m_Actor->OnTriggerVolume(other, 10);
    m_Actor->OnTriggerVolume(unrelated, 10);
    EXPECT_EQ(PlacedKinds(), (std::vector<int32_t>{CerberusEncounterActor::kSideEvent, CerberusEncounterActor::kSideEvent}));
    // A restart forgets the side objects scored.
    m_Actor->OnSeek();
    m_Actor->OnTriggerVolume(zone, 10);
    EXPECT_EQ(m_Session->m_Placed.size(), 3u);
}
}  // namespace cerberustargettest

ZERUZ_REGISTER(cerberustargettest::CerberusSession)

// Level props and coins over the physics world: the window of level time,
// the zone that starts a coin's flight, the flight's length, the score
// event, the shared idle pose, burst delays on unscaled time, expiry and
// the coin pool.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Misc/TimeManager.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/camera/GameCamera.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/actors/DamageZone.h"
#include "game/actors/LevelActor.h"
#include "game/levelobjects/BreakableProp.h"
#include "game/services/GameAudioManager.h"
#include "game/levelobjects/CoinProp.h"
#include "game/levelobjects/PickupAnims.h"
#include "game/levelobjects/PickupRowProp.h"
#include "game/levelobjects/PropReactions.h"
#include "game/levelobjects/RunnerRecords.h"
#include "game/levelobjects/SceneTargetProp.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/Services.h"
#include "game/services/ScreenMetrics.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/flow/FixedScreen.h"
#include "tools/databuilder/TrackWriter.h"

namespace proptest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct PropSession : GameFlowController
{
    static inline std::vector<std::pair<int32_t, int32_t>> s_Events;
    void OnLevelEvent(int32_t kind, int32_t value) override { s_Events.push_back({kind, value}); }
    void RaiseScoreEventAt(int32_t kind, int32_t value, float x, float y, float) override
    {
        s_Events.push_back({kind, value});
        s_vLastPopup = Z::Vector2(x, y);
        s_Placed.push_back(kind);
    }
    // The kinds of the events that came with a screen point.
    static inline std::vector<int32_t> s_Placed;
    // The popup layout a case asks for, and what the collect tells.
    static inline bool s_bFixed;
    static inline bool s_bStowed;
    static inline bool s_bOwnViewport;
    static inline Z::Vector3 s_vViewport;
    static inline std::vector<int32_t> s_Cues;
    static inline std::vector<Z::Vector3> s_Collected;
    static inline Z::Vector2 s_vLastPopup;
    bool IsFixedPopupLayout() override { return s_bFixed; }
    bool IsPlayerModelStowed() override { return s_bStowed; }
    Z::Vector3 GetPlayerViewportOffset(Z::Vector3 lift) override
    {
        return s_bOwnViewport ? s_vViewport : GameFlowController::GetPlayerViewportOffset(lift);
    }
    void ShowScreenCue(int32_t cue, Ref<System::Object>) override { s_Cues.push_back(cue); }
    void OnPropCollected(int32_t kind, float x, float y) override { s_Collected.push_back(Z::Vector3(static_cast<float>(kind), x, y)); }
    ZERUZ_CLASS(PropSession, GameFlowController, "Game.dll", "PropTest", "PropSession") {}
};

// Curves the tests read back: linear from a to b over [0, 1].
Ref<Z::AnimationCurve> Line(float a, float b)
{
    return Z::AnimationCurve::Linear(0.0f, a, 1.0f, b);
}

Ref<CoinAnim> Anim(float duration, float scaleA, float scaleB, float heightA, float heightB)
{
    Ref<CoinAnim> a = rt::New<CoinAnim>();
    a->m_fDuration = duration;
    a->Scale = Line(scaleA, scaleB);
    a->Spin = Line(0.0f, 90.0f);
    a->Height = Line(heightA, heightB);
    return a;
}

class CoinWorld : public testing::Test
{
protected:
    static constexpr float kAttractMax = 0.3f;
    static constexpr float kCollectDuration = 0.5f;
    static constexpr float kExpireDuration = 0.4f;
    static constexpr float kIdleDuration = 0.5f;

    void SetUp() override
    {
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kTagManager, tags);
        m_hSaved = Services::m_hSession;
        m_hSession = rt::New<PropSession>();
        Services::m_hSession = m_hSession;
        PropSession::s_Events.clear();
        GameSessionState::SetUnscaledDeltaTime(0.0f);
        // The coins' shared tunables: a 1.5 box, wide coins 2 wider and deeper.
        m_hTunablesObject = rt::New<Z::GameObject>(rt::NewString("CoinTunables"));
        Ref<CoinTunables> t = m_hTunablesObject->AddComponent<CoinTunables>();
        t->m_fAttractMax = kAttractMax;
        t->m_vTriggerSize = Z::Vector3(1.5f, 2.5f, 1.5f);
        t->m_vWideTriggerExtra = Z::Vector3(2.0f, 0.0f, 2.0f);
        t->anims = rt::New<List<Ref<CoinAnim>>>();
        t->anims->Add(Anim(0.3f, 0.0f, 1.0f, 0.0f, 0.0f));
        t->anims->Add(Anim(kExpireDuration, 1.0f, 0.0f, 0.0f, 0.0f));
        t->anims->Add(Anim(kIdleDuration, 1.0f, 2.0f, 0.0f, 0.2f));
        t->anims->Add(Anim(kCollectDuration, 1.0f, 0.0f, 0.0f, 1.0f));
        CoinProp::s_hTunables = t;
        m_hRunnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
        m_hRunner = m_hRunnerObject->AddComponent<LevelRunner>();
    }
    void TearDown() override
    {
        for (Ref<Z::GameObject> go : m_Objects)
            Z::Object::DestroyImmediate(go.Get(), false);
        m_Objects.clear();
        Z::Object::DestroyImmediate(m_hTunablesObject.Get(), false);
        Z::Object::DestroyImmediate(m_hRunnerObject.Get(), false);
        CoinProp::s_hTunables = nullptr;
        LevelProp::s_hAnimsKind1 = nullptr;
        CoinSharedState::s_hPlayer = nullptr;
        PlayerProximity::Clear();
        Services::m_hSession = m_hSaved;
        m_hSession = nullptr;
        m_hRunner = nullptr;
        physicstest::ResetWorld();
        // The world's reset destroys the pooled coins' objects: the next
        // test builds its own pool.
        ObjectPools::Pools()->Remove(Z::TypeObjectOf(rt::ClassOf<PooledCoinProp>()));
        PooledCoinProp::s_hContainer = nullptr;
        PooledCoinProp::s_hContainerTransform = nullptr;
        SetManagerPtrInContext(kTagManager, nullptr);
        DestroySingleObject(tags);
        gametest::CollectManagedHeap();
    }
    // A coin placeholder at the point, with a config window when asked.
    Ref<Z::GameObject> Placeholder(Z::Vector3 at, int32_t startFrame = -1, int32_t endFrame = -1)
    {
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Coin"));
        go->get_transform()->set_position(at);
        if (startFrame >= 0)
        {
            Ref<CoinConfig> config = go->AddComponent<CoinConfig>();
            config->m_iStartFrame = startFrame;
            config->m_iEndFrame = endFrame;
        }
        m_Objects.push_back(go);
        return go;
    }
    // A base prop of a kind with its window in frames, its instance a
    // plain object under the placeholder, begun.
    Ref<LevelProp> WindowedProp(int32_t kind, Z::Vector3 at, int32_t startFrame, int32_t endFrame)
    {
        Ref<Z::GameObject> placeholder = Placeholder(at);
        Ref<LevelPropConfig> config = placeholder->AddComponent<LevelPropConfig>();
        config->m_iStartFrame = startFrame;
        config->m_iEndFrame = endFrame;
        Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("Look"));
        look->get_transform()->SetParent(placeholder->get_transform(), false);
        Ref<LevelProp> p = rt::New<LevelProp>(kind, false, placeholder, look, Ref<Z::GameObject>(), m_hRunner, 1.0f, 0.0f);
        p->Begin();
        return p;
    }
    // A kind's pose record of four entries (appear, expire, idle,
    // collect) of these lengths, each rising from 0 to 2.
    Ref<PickupAnimTunables> PoseRecord(std::initializer_list<float> durations)
    {
        Ref<Z::GameObject> tunablesObject = rt::New<Z::GameObject>(rt::NewString("PickupAnims"));
        m_Objects.push_back(tunablesObject);
        Ref<PickupAnimTunables> anims = tunablesObject->AddComponent<PickupAnimTunables>();
        anims->anims = rt::New<List<Ref<PickupAnim>>>();
        for (float duration : durations)
        {
            Ref<PickupAnim> e = rt::New<PickupAnim>();
            e->m_fDuration = duration;
            e->Height = Line(0.0f, 2.0f);
            anims->anims->Add(e);
        }
        return anims;
    }
    // A coin whose instance is a plain object (no renderer) under it.
    Ref<CoinProp> Coin(Ref<Z::GameObject> placeholder)
    {
        Ref<Z::GameObject> instance = rt::New<Z::GameObject>(rt::NewString("CoinLook"));
        instance->get_transform()->SetParent(placeholder->get_transform(), false);
        Ref<CoinProp> coin = rt::New<CoinProp>(placeholder, instance, Ref<Z::GameObject>(), false, m_hRunner);
        coin->Begin();
        return coin;
    }
    // A tracked player with one probe at its root, at the origin.
    Ref<Player> Rider()
    {
        Ref<Player> p = rt::New<Player>();
        p->m_iIndex = 0;
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Root"));
        m_Objects.push_back(go);
        p->m_hRootNode = rt::New<SceneNode>();
        p->m_hRootNode->m_hGameObject = go;
        p->m_hRootNode->m_hTransform = go->get_transform();
        p->m_bTrackingActive = true;
        p->AddProbePoint(p->m_hRootNode->m_hTransform, 0.0f, 0.0f, 0.0f);
        m_hSession->SetPlayerRaw(p);
        return p;
    }
    // The runner's zone pass for a player that moved from `from` to `to`.
    static void ZoneFrame(const Ref<Player>& p, Z::Vector3 from, Z::Vector3 to, float t)
    {
        p->m_hRootNode->m_hTransform->set_position(to);
        p->m_vFrameMove = to - from;
        for (int32_t i = 0; i < p->m_hProbePoints->get_Count(); ++i)
            p->m_hProbePoints->get_Item(i)->ComputeWorldPoint();
        GetTimeManager().Update();
        Z::Physics::SyncTransforms();
        PlayerProximity::Update(t);
        for (int32_t i = 0; i < PlayerProximity::s_iTriggerCount; ++i)
            (*PlayerProximity::TriggerZones())[i]->Tick(0.016f, t);
        TriggerZone::FirePending(PlayerProximity::TriggerZones(), PlayerProximity::s_iTriggerCount);
        PlayerProximity::Clear();
    }
    // One prop step with the given scaled and unscaled deltas.
    void Step(const Ref<LevelProp>& prop, float delta, float unscaled, float t)
    {
        GameSessionState::SetUnscaledDeltaTime(unscaled);
        CoinSharedState::Update(m_hRunner);
        prop->Update(delta, t);
    }
    static float Flight(float distance, float speed) { return Z::Mathf::Lerp(0.04f, kAttractMax, Z::Mathf::Clamp01((distance - kAttractMax * speed * 0.5f) * 0.125f)); }

    TagManager* tags = nullptr;
    Ref<PropSession> m_hSession;
    Ref<GameFlowController> m_hSaved;
    Ref<Z::GameObject> m_hTunablesObject;
    Ref<Z::GameObject> m_hRunnerObject;
    Ref<LevelRunner> m_hRunner;
    std::vector<Ref<Z::GameObject>> m_Objects;
};

TEST(LevelPropMaths, TheWindowStartsALittleAheadAndTheFlightShortensNearThePlayer)
{
    // Frames at 60 a second, shown 0.25 s ahead, never before 0.
    for (int32_t frame : {0, 10, 15, 60, 600})
        EXPECT_FLOAT_EQ(LevelProp::StartTimeOf(frame), std::max(static_cast<float>(frame) / 60.0f - 0.25f, 0.0f)) << frame;
    EXPECT_EQ(LevelProp::StartTimeOf(10), 0.0f);
    // 20 m from a player at 10 m/s: the longest flight; 1 m: the shortest.
    EXPECT_FLOAT_EQ(CoinProp::AttractDuration(0.3f, 20.0f, 10.0f), 0.3f);
    EXPECT_FLOAT_EQ(CoinProp::AttractDuration(0.3f, 1.0f, 10.0f), 0.04f);
    EXPECT_FLOAT_EQ(CoinProp::AttractDuration(0.3f, 5.5f, 10.0f), 0.04f + (0.3f - 0.04f) * 0.5f);
}

TEST_F(CoinWorld, ACoinShowsInItsWindowFliesWhenItsZoneFiresAndScoresOnce)
{
    Ref<Player> p = Rider();
    Ref<CoinProp> coin = Coin(Placeholder(Z::Vector3(0, 0, 5), 30, 1200));
    EXPECT_FLOAT_EQ(coin->m_fStartTime, 0.25f);
    EXPECT_FLOAT_EQ(coin->m_fEndTime, 20.0f);
    // The trigger box reaches 1.5 ahead of the coin, along -z.
    EXPECT_EQ(coin->m_hTriggerNode->m_hTransform->get_localScale(), Z::Vector3(1.5f, 2.5f, 1.5f));
    EXPECT_EQ(coin->m_hTriggerNode->m_hTransform->get_localPosition(), Z::Vector3(0.0f, 0.0f, -0.75f));
    // Hidden with its trigger off before the start.
    Step(coin, 0.1f, 0.1f, 0.1f);
    EXPECT_FALSE(coin->IsVisible());
    EXPECT_FALSE(coin->m_hTriggerCollider->get_enabled());
    Step(coin, 0.1f, 0.1f, 0.25f);
    EXPECT_TRUE(coin->IsVisible());
    EXPECT_TRUE(coin->m_hTriggerCollider->get_enabled());
    // The box's near face is at z 3.5: the probe ray (one step + 1.25)
    // reaches it from z 2, not from z 1.
    ZoneFrame(p, Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 1), 0.3f);
    EXPECT_FALSE(coin->IsAttracting());
    ZoneFrame(p, Z::Vector3(0, 0, 1), Z::Vector3(0, 0, 2), 0.32f);
    ASSERT_TRUE(coin->IsAttracting());
    const float flight = Flight(3.0f, 0.0f);
    EXPECT_FLOAT_EQ(coin->m_fAttractDuration, flight);
    // The flight runs on unscaled time; the coin scores once on arrival.
    int32_t steps = 0;
    while (!coin->IsCollected() && steps < 100)
    {
        Step(coin, 0.01f, 0.05f, 0.4f);
        ++steps;
    }
    EXPECT_EQ(steps, static_cast<int32_t>(flight / 0.05f) + 1);
    ASSERT_EQ(PropSession::s_Events.size(), 1u);
    EXPECT_EQ(PropSession::s_Events[0], std::make_pair(10, -1));
    // The collect animation follows the scaled delta, then the coin retires.
    Step(coin, kCollectDuration * 0.5f, 1.0f, 0.5f);
    EXPECT_FALSE(coin->IsRetired());
    Step(coin, kCollectDuration * 0.6f, 0.0f, 0.6f);
    EXPECT_TRUE(coin->IsRetired());
    EXPECT_FALSE(coin->IsVisible());
    coin->Collect();
    EXPECT_EQ(PropSession::s_Events.size(), 1u);
}

TEST_F(CoinWorld, AnIdleCoinTakesTheSharedPoseAndAnExpiredOneRetiresOnUnscaledTime)
{
    Ref<CoinProp> coin = Coin(Placeholder(Z::Vector3(0, 1, 5), 0, 120));
    m_hRunner->m_fLevelTime = 1.3f;
    // Past the appear entry (0.3 s): the beat's pulse over two beats poses it.
    Step(coin, 0.016f, 0.016f, 1.3f);
    const float u = m_hRunner->GetBeatPulse(1.0f / kIdleDuration);
    Ref<Z::Transform> look = coin->m_hInstance->m_hTransform;
    EXPECT_NEAR(look->get_localPosition().y, 0.2f * u, 1e-5f);
    EXPECT_NEAR(look->get_localScale().x, 1.0f + u, 1e-5f);
    EXPECT_NEAR(CoinSharedState::s_fIdleSpin, 90.0f * u, 1e-3f);
    // The end (frame 120) passes uncollected: the trigger goes off and the
    // expire entry runs on unscaled time from the time past the end.
    Step(coin, 0.1f, 0.0f, 2.1f);
    EXPECT_TRUE(coin->m_bExpired);
    EXPECT_FALSE(coin->m_hTriggerCollider->get_enabled());
    EXPECT_NEAR(coin->m_fTimeSinceEnd, 0.1f, 1e-5f);
    Step(coin, 1.0f, kExpireDuration * 0.5f, 2.2f);
    EXPECT_FALSE(coin->IsRetired());
    EXPECT_NEAR(look->get_localScale().x, 1.0f - (0.1f + kExpireDuration * 0.5f) / kExpireDuration, 1e-5f);
    Step(coin, 0.0f, kExpireDuration * 0.5f, 2.3f);
    EXPECT_TRUE(coin->IsRetired());
    // A retired coin stays as it is.
    const Z::Vector3 held = look->get_localScale();
    Step(coin, 1.0f, 1.0f, 3.0f);
    EXPECT_EQ(look->get_localScale(), held);
}

TEST_F(CoinWorld, ABurstCoinWaitsHiddenAndStillForItsDelayOfUnscaledTime)
{
    Rider();
    Ref<Z::GameObject> placeholder = Placeholder(Z::Vector3(0, 0, 20));
    // A look with a renderer, so its hiding shows.
    Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("CoinLook"));
    look->AddComponent<Z::MeshRenderer>();
    look->get_transform()->SetParent(placeholder->get_transform(), false);
    Ref<CoinProp> coin = rt::New<CoinProp>(placeholder, look, Ref<Z::GameObject>(), false, m_hRunner);
    coin->Begin();
    Ref<Z::GameObject> burstObject = rt::New<Z::GameObject>(rt::NewString("Burst"));
    m_Objects.push_back(burstObject);
    coin->m_hBurst = burstObject->AddComponent<CoinBurstTunables>();
    coin->m_vBurstStart = Z::Vector3(0, 0, 20);
    coin->OnTriggered();
    coin->m_fSpawnDelay = 0.3f;
    // Twenty metres from a still player: the longest flight.
    EXPECT_FLOAT_EQ(coin->m_fAttractDuration, Flight(20.0f, 0.0f));
    // At time scale 0.5 the scaled delta is half the unscaled one; the
    // delay counts the unscaled.
    for (int32_t i = 0; i < 2; ++i)
    {
        Step(coin, 0.05f, 0.1f, 1.0f);
        EXPECT_FALSE(coin->m_hRenderer->get_enabled()) << i;
        EXPECT_EQ(coin->m_fAttractTime, 0.0f);
        EXPECT_EQ(placeholder->get_transform()->get_position(), Z::Vector3(0, 0, 20));
    }
    Step(coin, 0.05f, 0.11f, 1.0f);
    EXPECT_TRUE(coin->m_hRenderer->get_enabled());
    EXPECT_FLOAT_EQ(coin->m_fAttractTime, 0.11f);
}

TEST_F(CoinWorld, ACoinTouchedBeforeItShowsStillFliesAndItsCollectPoseGoesOnFromItsFlight)
{
    Rider();
    // Shown from 9.75 s, touched at 1 s, 4 m from the still player at the
    // origin. A burst coin starts its collect pose afresh; another goes on
    // from where its flight left off.
    for (bool burst : {false, true})
    {
        Ref<CoinProp> coin = Coin(Placeholder(Z::Vector3(0, 0, 4), 600, 1200));
        if (burst)
        {
            Ref<Z::GameObject> burstObject = rt::New<Z::GameObject>(rt::NewString("Burst"));
            m_Objects.push_back(burstObject);
            coin->m_hBurst = burstObject->AddComponent<CoinBurstTunables>();
            coin->m_vBurstStart = Z::Vector3(0, 0, 4);
        }
        PropSession::s_Events.clear();
        Step(coin, 0.016f, 0.016f, 1.0f);
        ASSERT_FALSE(coin->IsVisible()) << burst;
        coin->OnTriggered();
        ASSERT_TRUE(coin->IsAttracting()) << burst;
        const float flight = Flight(4.0f, 0.0f);
        EXPECT_FLOAT_EQ(coin->m_fAttractDuration, flight) << burst;
        int32_t steps = 0;
        while (!coin->IsCollected() && steps < 100)
        {
            Step(coin, 0.01f, 0.02f, 1.0f);
            ++steps;
        }
        ASSERT_TRUE(coin->IsCollected()) << burst;
        EXPECT_EQ(steps, static_cast<int32_t>(flight / 0.02f) + 1) << burst;
        EXPECT_EQ(PropSession::s_Events.size(), 1u) << burst;
        EXPECT_LT(Z::Vector3::Distance(coin->GetPosition(), Z::Vector3(0, 0, 0)), 1e-4f) << burst;
        // The collect entry: height 0 to 1, scale 1 to 0.
        Step(coin, 0.1f, 0.0f, 1.0f);
        const float t = burst ? (0.1f + 0.04f) / (kCollectDuration + 0.04f) : (0.1f + flight) / (kCollectDuration + flight);
        Ref<Z::Transform> look = coin->m_hInstance->m_hTransform;
        EXPECT_NEAR(look->get_localPosition().y, t, 1e-5f) << burst;
        EXPECT_NEAR(look->get_localScale().x, coin->m_hInstance->m_localScale.x * (1.0f - t), 1e-5f) << burst;
    }
}

TEST_F(CoinWorld, ThePoolIsBuiltOnceAndACoinComesBackResetAfterItsLife)
{
    PooledCoinProp::CreatePool();
    Ref<Z::GameObject> container = PooledCoinProp::s_hContainer;
    int32_t free = 0, total = 0;
    ObjectPools::GetCounts<PooledCoinProp>(&free, &total);
    PooledCoinProp::CreatePool();
    EXPECT_EQ(PooledCoinProp::s_hContainer.Get(), container.Get());
    int32_t free2 = 0, total2 = 0;
    ObjectPools::GetCounts<PooledCoinProp>(&free2, &total2);
    EXPECT_EQ(total2, total);
    EXPECT_GE(total, PooledCoinProp::kPoolSize);

    Ref<PooledCoinProp> coin = PooledCoinProp::Get(m_hRunner);
    EXPECT_EQ(coin->m_fLifetime, 0.0f);
    EXPECT_TRUE(coin->m_hTriggerCollider->get_enabled());
    EXPECT_TRUE(coin->m_hTriggerZone->m_bArmed);
    // Pooled coins take the wide box.
    EXPECT_EQ(coin->m_hTriggerNode->m_hTransform->get_localScale(), Z::Vector3(3.5f, 2.5f, 3.5f));
    // Spawned at 10 s, stepped a second at a time: listed while its life is
    // under 5 s.
    coin->m_hOwnObject->get_transform()->SetParent(nullptr, true);
    std::vector<bool> kept;
    for (int32_t i = 1; i <= 6; ++i)
        kept.push_back(coin->Update(1.0f, 10.0f + static_cast<float>(i)));
    EXPECT_EQ(kept, (std::vector<bool>{true, true, true, true, false, false}));
    coin->m_hBurst = rt::New<Z::GameObject>(rt::NewString("Burst"))->AddComponent<CoinBurstTunables>();
    coin->Release();
    EXPECT_EQ(coin->m_hOwnObject->get_transform()->get_parent().Get(), PooledCoinProp::s_hContainerTransform.Get());
    EXPECT_FALSE(coin->IsVisible());
    EXPECT_FALSE(coin->m_hTriggerCollider->get_enabled());
    EXPECT_TRUE(coin->m_hBurst == nullptr);
    // Taken again: the same coin, life 0, zone armed, trigger on.
    coin->m_hTriggerZone->MarkFired();
    Ref<PooledCoinProp> again = PooledCoinProp::Get(m_hRunner);
    EXPECT_EQ(again.Get(), coin.Get());
    EXPECT_EQ(again->m_fLifetime, 0.0f);
    EXPECT_TRUE(again->m_hTriggerZone->m_bArmed);
    EXPECT_TRUE(again->m_hTriggerCollider->get_enabled());
    again->Release();
}

TEST(BreakableMaths, AFanThrowsItsOutermostCoinsFirstAcrossItsSpan)
{
    // Delays step * (n/2 - |i - n/2|) with integer halves; angles spread
    // evenly from -span/2 to +span/2.
    struct Case
    {
        int32_t n;
        std::vector<float> delays;
        std::vector<float> angles;
    } cases[] = {{5, {0.0f, 0.1f, 0.2f, 0.1f, 0.0f}, {-45.0f, -22.5f, 0.0f, 22.5f, 45.0f}}, {4, {0.0f, 0.1f, 0.2f, 0.1f}, {-45.0f, -15.0f, 15.0f, 45.0f}},
                 {1, {0.0f}, {0.0f}}};
    for (const Case& c : cases)
        for (int32_t i = 0; i < c.n; ++i)
        {
            EXPECT_NEAR(BreakableProp::BurstDelay(i, c.n, 0.1f), c.delays[static_cast<size_t>(i)], 1e-6f) << c.n << " " << i;
            EXPECT_NEAR(BreakableProp::BurstAngle(i, c.n, 90.0f), c.angles[static_cast<size_t>(i)], 1e-5f) << c.n << " " << i;
        }
    // Half size at a hit, whole kSquash seconds later.
    EXPECT_FLOAT_EQ(BreakableProp::SquashOf(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(BreakableProp::SquashOf(BreakableProp::kSquash * 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(BreakableProp::SquashOf(1.0f), 1.0f);
}

class BreakableWorld : public CoinWorld
{
protected:
    void SetUp() override
    {
        CoinWorld::SetUp();
        m_hRunner->m_hProps = rt::New<List<Ref<LevelProp>>>();
        Ref<Z::GameObject> burstObject = rt::New<Z::GameObject>(rt::NewString("Burst"));
        m_Objects.push_back(burstObject);
        Ref<CoinBurstTunables> b = burstObject->AddComponent<CoinBurstTunables>();
        b->m_iCoinCount = 5;
        b->m_fTotalAngleSpan = 90.0f;
        b->m_fCoinSpawnDelayBetween = 0.1f;
        b->m_iLockedCoinCount = 4;
        b->m_fLockedTotalAngleSpan = 60.0f;
        b->m_fLockedCoinSpawnDelayBetween = 0.05f;
        b->m_fFlightDuration = 0.6f;
        BreakableProp::s_hBurst = b;
    }
    void TearDown() override
    {
        BreakableProp::s_hBurst = nullptr;
        BreakableProp::s_hTunables = nullptr;
        for (int32_t i = 0; i < m_hRunner->m_hProps->get_Count(); ++i)
            if (Ref<PooledCoinProp> coin = rt::Cast<PooledCoinProp>(m_hRunner->m_hProps->get_Item(i)); coin != nullptr)
                coin->Release();
        CoinWorld::TearDown();
    }
    // A breakable whose instance has its two parts and a hit box.
    Ref<BreakableProp> Breakable(Ref<Z::GameObject> placeholder)
    {
        Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("BreakableLook"));
        look->get_transform()->SetParent(placeholder->get_transform(), false);
        for (const char* name : {BreakableProp::kPartA, BreakableProp::kPartB})
        {
            Ref<Z::GameObject> part = rt::New<Z::GameObject>(rt::NewString(name));
            part->AddComponent<Z::MeshFilter>();
            part->get_transform()->SetParent(look->get_transform(), false);
        }
        Ref<Z::GameObject> box = rt::New<Z::GameObject>(rt::NewString("Hit"));
        box->AddComponent<Z::BoxCollider>();
        box->get_transform()->SetParent(look->get_transform(), false);
        Ref<BreakableProp> prop = rt::New<BreakableProp>(placeholder, look, Ref<Z::GameObject>(), m_hRunner);
        m_hRunner->m_hProps->Add(prop);
        return prop;
    }
    int32_t CoinCount()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < m_hRunner->m_hProps->get_Count(); ++i)
            n += rt::Cast<PooledCoinProp>(m_hRunner->m_hProps->get_Item(i)) != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(BreakableWorld, ADamageZoneOf60BreaksItAtTheThirdHitAndThrowsTheFan)
{
    Rider();
    Ref<BreakableProp> prop = Breakable(Placeholder(Z::Vector3(0, 0, 10)));
    prop->Begin();
    ASSERT_TRUE(prop->m_hDamageZone != nullptr);
    EXPECT_TRUE(prop->m_hPartA != nullptr);
    EXPECT_TRUE(prop->m_hPartB != nullptr);
    EXPECT_EQ(prop->m_iHitPoints, BreakableProp::kHitPoints);
    Step(prop, 0.016f, 0.016f, 0.1f);
    EXPECT_TRUE(prop->IsVisible());
    EXPECT_TRUE(prop->IsTargetable());
    prop->m_hDamageZone->m_iDamage = 60;
    std::vector<int32_t> points;
    for (int32_t hit = 0; hit < 3; ++hit)
    {
        prop->m_hDamageZone->Arm();
        prop->m_hDamageZone->Fire();
        points.push_back(prop->m_iHitPoints);
        if (hit < 2)
        {
            EXPECT_FALSE(prop->IsCollected()) << hit;
            EXPECT_EQ(prop->m_fSinceHit, 0.0f) << hit;
        }
    }
    EXPECT_EQ(points, (std::vector<int32_t>{150 - 60, 150 - 120, 150 - 180}));
    EXPECT_TRUE(prop->IsCollected());
    EXPECT_FALSE(prop->m_hTriggerCollider->get_enabled());
    // A fired zone stays quiet until armed again.
    prop->m_hDamageZone->Fire();
    EXPECT_EQ(prop->m_iHitPoints, 150 - 180);
    // Two hit events, then the break's; the effect goes as an object event.
    const std::vector<std::pair<int32_t, int32_t>> events{{5, -1}, {5, -1}, {18, -1}};
    EXPECT_EQ(PropSession::s_Events, events);
    // Five coins, outermost first, fanned over 90 degrees, flying for the
    // burst's flight duration with their triggers off.
    ASSERT_EQ(CoinCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
    {
        Ref<PooledCoinProp> coin = rt::Cast<PooledCoinProp>(m_hRunner->m_hProps->get_Item(i + 1));
        EXPECT_NEAR(coin->m_fSpawnDelay, BreakableProp::BurstDelay(i, 5, 0.1f), 1e-6f);
        EXPECT_NEAR(coin->m_fBurstAngle, 90.0f * static_cast<float>(i) / 4.0f - 45.0f, 1e-5f);
        EXPECT_TRUE(coin->IsAttracting());
        EXPECT_FLOAT_EQ(coin->m_fAttractDuration, 0.6f);
        EXPECT_FALSE(coin->m_hTriggerCollider->get_enabled());
        // 0.6 above the crate along the coin's up, the rider's.
        EXPECT_NEAR((coin->m_vBurstStart - Z::Vector3(0, 0.6f, 10)).get_magnitude(), 0.0f, 1e-5f);
    }
}

TEST_F(BreakableWorld, APointerCollectBreaksAtOnceAndAPickupInsideFliesInsteadOfCoins)
{
    Rider();
    // Held by the pointer: the locked fan, no break score event.  The
    // rider leans a quarter turn to its left, so the coins' up, turned as
    // the rider, runs along -x.
    Ref<BreakableProp> held = Breakable(Placeholder(Z::Vector3(2, 0, 10)));
    held->Begin();
    Step(held, 0.016f, 0.016f, 0.1f);
    const Z::Quaternion lean = Z::Quaternion::Euler(0.0f, 0.0f, 90.0f);
    m_hSession->GetPlayer()->GetRootNode()->m_hTransform->set_rotation(lean);
    held->SetHeld(true);
    held->Collect();
    EXPECT_TRUE(held->IsCollected());
    EXPECT_TRUE(PropSession::s_Events.empty());
    EXPECT_EQ(CoinCount(), 4);
    Ref<PooledCoinProp> first = rt::Cast<PooledCoinProp>(m_hRunner->m_hProps->get_Item(1));
    EXPECT_NEAR(first->m_fBurstAngle, -30.0f, 1e-5f);
    EXPECT_NEAR((first->m_vBurstStart - Z::Vector3(1.4f, 0, 10)).get_magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR(Z::Quaternion::Angle(first->GetTransform()->get_rotation(), lean), 0.0f, 0.01f);
    m_hSession->GetPlayer()->GetRootNode()->m_hTransform->set_rotation(Z::Quaternion::get_identity());

    // A kind-3 pickup placed under the breakable's placeholder.
    Ref<Z::GameObject> placeholder = Placeholder(Z::Vector3(-2, 0, 10));
    Ref<BreakableProp> prop = Breakable(placeholder);
    Ref<Z::GameObject> pickupObject = rt::New<Z::GameObject>(rt::NewString("Inside"));
    pickupObject->get_transform()->SetParent(placeholder->get_transform(), false);
    Ref<Z::GameObject> pickupLook = rt::New<Z::GameObject>(rt::NewString("InsideLook"));
    pickupLook->get_transform()->SetParent(pickupObject->get_transform(), false);
    Ref<LevelProp> pickup = rt::New<LevelProp>(3, false, pickupObject, pickupLook, Ref<Z::GameObject>(), m_hRunner, 1.0f, 0.0f);
    m_hRunner->m_hProps->Add(pickup);
    prop->Begin();
    ASSERT_TRUE(prop->m_bHasLinkedPickup);
    EXPECT_EQ(prop->m_hLinkedPickup.Get(), pickup.Get());
    // The first update hides the pickup inside.
    Step(prop, 0.016f, 0.016f, 0.1f);
    EXPECT_FALSE(pickupObject->get_activeSelf());
    const int32_t coinsBefore = CoinCount();
    prop->Collect();
    EXPECT_TRUE(prop->IsCollected());
    EXPECT_LT(prop->m_iHitPoints, 1);
    EXPECT_EQ(CoinCount(), coinsBefore);
    EXPECT_TRUE(pickupObject->get_activeSelf());
    EXPECT_TRUE(pickup->IsVisible());
    EXPECT_TRUE(pickup->IsAttracting());
    // The pickup's flight follows the base's distance rule with 0.5 s.
    const float d = Z::Vector3::Distance(Z::Vector3(-2, 0, 10), Z::Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(pickup->m_fAttractDuration, Z::Mathf::Lerp(0.04f, 0.5f, Z::Mathf::Clamp01(d * 0.125f)));
    ASSERT_EQ(PropSession::s_Events.size(), 1u);
    EXPECT_EQ(PropSession::s_Events[0], std::make_pair(18, -1));
}

TEST_F(BreakableWorld, ItsHitsAndBreakScoreWhereTheCameraSeesItAndItLooksUpItsTwoSounds)
{
    Rider();
    // The audio service's names: the hit sound is the one a hit plays.
    Ref<GameAudioManager> savedAudio = Services::m_hAudio;
    Services::m_hAudio = static_cast<GameAudioManager*>(rt::NewObject(rt::ClassOf<GameAudioManager>()));
    Services::m_hAudio->m_hIdByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    Services::m_hAudio->m_hIdByName->set_Item(rt::NewString(LevelProp::kCollectSoundName), 41);
    Services::m_hAudio->m_hIdByName->set_Item(rt::NewString(LevelProp::kHitSoundName), 42);
    // The session's runner sees through a camera at the origin facing +z,
    // on a screen of its own.
    void* savedScreen = gametest::InstallFixedScreen();
    Ref<Z::GameObject> view = rt::New<Z::GameObject>(rt::NewString(GameCamera::kCameraObjectName));
    m_Objects.push_back(view);
    Ref<Z::Camera> cam = view->AddComponent<Z::Camera>();
    cam->set_farClipPlane(100.0f);
    m_hRunner->m_hCamera = rt::New<GameCamera>(m_hRunner, view);
    m_hSession->m_hRunner = m_hRunner;
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const int32_t savedWidth = metrics->GetViewWidth(), savedHeight = metrics->GetViewHeight();
    metrics->SetViewWidth(1280);
    metrics->SetViewHeight(720);
    struct Case
    {
        Z::Vector3 at;
        bool seen;
    };
    // In view right of the centre; behind the camera; past its far plane.
    const Case cases[] = {{Z::Vector3(2, 1, 10), true}, {Z::Vector3(2, 1, -10), false}, {Z::Vector3(0, 0, 150), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << c.at.z);
        PropSession::s_Events.clear();
        PropSession::s_Placed.clear();
        PropSession::s_vLastPopup = Z::Vector2(0, 0);
        Ref<BreakableProp> prop = Breakable(Placeholder(c.at));
        prop->Begin();
        EXPECT_EQ(prop->m_iSoundId, 41);
        EXPECT_EQ(prop->m_iSoundId2, 42);
        Step(prop, 0.016f, 0.016f, 0.1f);
        prop->m_hDamageZone->m_iDamage = 100;
        for (int32_t hit = 0; hit < 2; ++hit)
        {
            prop->m_hDamageZone->Arm();
            prop->m_hDamageZone->Fire();
        }
        ASSERT_TRUE(prop->IsCollected());
        const std::vector<std::pair<int32_t, int32_t>> events{{5, -1}, {18, -1}};
        EXPECT_EQ(PropSession::s_Events, events);
        EXPECT_EQ(PropSession::s_Placed, c.seen ? (std::vector<int32_t>{5, 18}) : std::vector<int32_t>{});
        if (c.seen)
        {
            // Right of and above the centre by the camera's own projection.
            const Z::Vector3 vp = cam->WorldToViewportPoint(c.at);
            EXPECT_NEAR(PropSession::s_vLastPopup.x, (vp.x - 0.5f) * 1280.0f, 1e-3f);
            EXPECT_NEAR(PropSession::s_vLastPopup.y, (vp.y - 0.5f) * 720.0f, 1e-3f);
            EXPECT_GT(PropSession::s_vLastPopup.x, 0.0f);
            EXPECT_GT(PropSession::s_vLastPopup.y, 0.0f);
        }
    }
    metrics->SetViewWidth(savedWidth);
    metrics->SetViewHeight(savedHeight);
    m_hSession->m_hRunner = nullptr;
    m_hRunner->m_hCamera = nullptr;
    Services::m_hAudio = savedAudio;
    gametest::RestoreScreen(savedScreen);
}

TEST_F(BreakableWorld, ABrokenBreakablePlaysItsBrokenEntryAndRetires)
{
    Ref<Z::GameObject> tunablesObject = rt::New<Z::GameObject>(rt::NewString("PickupAnims"));
    m_Objects.push_back(tunablesObject);
    Ref<PickupAnimTunables> t = tunablesObject->AddComponent<PickupAnimTunables>();
    t->anims = rt::New<List<Ref<PickupAnim>>>();
    for (float duration : {0.2f, 0.3f, 0.5f, 0.4f})
    {
        Ref<PickupAnim> e = rt::New<PickupAnim>();
        e->m_fDuration = duration;
        e->Height = Line(0.0f, 2.0f);
        e->Scale = Line(1.0f, 3.0f);
        Ref<PickupSubAnim> sub = rt::New<PickupSubAnim>();
        sub->Depth = Line(0.0f, 4.0f);
        e->SubAnims = rt::New<List<Ref<PickupSubAnim>>>();
        e->SubAnims->Add(sub);
        t->anims->Add(e);
    }
    BreakableProp::s_hTunables = t;
    Ref<BreakableProp> prop = Breakable(Placeholder(Z::Vector3(0, 0, 10)));
    prop->Begin();
    // Mid-appear, right after a hit: half size.
    Step(prop, 0.016f, 0.016f, 0.1f);
    prop->TakeHit(10);
    Step(prop, 0.0f, 0.0f, 0.1f);
    Ref<Z::Transform> a = prop->m_hPartA->m_hTransform;
    EXPECT_NEAR(a->get_localPosition().y, 2.0f * 0.1f / 0.2f, 1e-5f);
    EXPECT_NEAR(a->get_localScale().x, (1.0f + 2.0f * 0.5f) * 0.5f, 1e-5f);
    prop->Collect();
    Step(prop, 0.2f, 0.2f, 0.3f);
    EXPECT_NEAR(a->get_localPosition().y, 2.0f * 0.2f / 0.4f, 1e-5f);
    EXPECT_NEAR(a->get_localScale().x, 1.0f + 2.0f * 0.2f / 0.4f, 1e-5f);
    EXPECT_NEAR(prop->m_hPartB->m_hTransform->get_localPosition().z, 4.0f * 0.2f / 0.4f, 1e-5f);
    EXPECT_FALSE(prop->IsRetired());
    Step(prop, 0.25f, 0.25f, 0.55f);
    EXPECT_TRUE(prop->IsRetired());
    EXPECT_FALSE(prop->IsVisible());
}

TEST_F(CoinWorld, APoseWithoutAnAuthoredCurveKeepsThePartsRestAndNoPoseLeavesItsHeightBehind)
{
    // A part at rest at (0.5, 1, 1.5), base scale 2.
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(rt::NewString("PosedLook"));
    m_Objects.push_back(root);
    Ref<Z::GameObject> part = rt::New<Z::GameObject>(rt::NewString(BreakableProp::kPartA));
    part->get_transform()->SetParent(root->get_transform(), false);
    part->get_transform()->set_localPosition(Z::Vector3(0.5f, 1.0f, 1.5f));
    part->get_transform()->set_localScale(Z::Vector3(2.0f, 2.0f, 2.0f));
    Ref<SceneNode> node = rt::New<SceneUtil>()->FindNode(root, rt::NewString(BreakableProp::kPartA), true);
    ASSERT_NE(node.Get(), nullptr);
    Ref<Z::Transform> tr = node->m_hTransform;

    // Unauthored curves come keyless: depth and scale keep the rest.
    Ref<PickupSubAnim> rising = rt::New<PickupSubAnim>();
    rising->Height = Line(0.0f, 4.0f);
    rising->Depth = rt::New<Z::AnimationCurve>();
    rising->Scale = rt::New<Z::AnimationCurve>();
    rising->Spin = rt::New<Z::AnimationCurve>();
    PickupPose::Apply(node.Get(), rising.Get(), 0.5f, 1.0f);
    EXPECT_EQ(tr->get_localPosition(), Z::Vector3(0.5f, 2.0f, 1.5f));
    EXPECT_EQ(tr->get_localScale(), Z::Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(node->m_hTransformState->m_position, tr->get_localPosition()) << "posed through its state";

    // The next pose has no height at all: the part is back at its rest
    // height, not at the 2 the last pose left.
    Ref<PickupSubAnim> flat = rt::New<PickupSubAnim>();
    flat->Scale = Line(0.5f, 0.5f);
    PickupPose::Apply(node.Get(), flat.Get(), 0.25f, 1.0f);
    EXPECT_EQ(tr->get_localPosition(), Z::Vector3(0.5f, 1.0f, 1.5f));
    EXPECT_EQ(tr->get_localScale(), Z::Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(node->m_localPosition, Z::Vector3(0.5f, 1.0f, 1.5f)) << "the rest itself is never posed";

    // The props' own pose helper reads a keyless curve as none too.
    EXPECT_EQ(LevelProp::Evaluate(rt::New<Z::AnimationCurve>(), 0.5f, 7.0f), 7.0f);
    EXPECT_EQ(LevelProp::Evaluate(Ref<Z::AnimationCurve>(), 0.5f, 7.0f), 7.0f);
    EXPECT_EQ(LevelProp::Evaluate(Line(0.0f, 4.0f), 0.5f, 7.0f), 2.0f);
}

TEST_F(CoinWorld, TheFixedPopupLayoutAddsNoShakeAndPutsThePopupAtTheCentreOrBelowItWhileTheModelIsStowed)
{
    Rider();
    // The screen as the metrics service last saw it.
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const int32_t savedWidth = metrics->GetScreenWidth(), savedHeight = metrics->GetScreenHeight();
    metrics->SetScreenWidth(1280);
    metrics->SetScreenHeight(720);
    const float w = 1280.0f, h = 720.0f;
    const Z::Vector3 seen(0.25f, -0.1f, 5.0f);
    const Z::Vector3 behind(0.25f, -0.1f, -1.0f);
    struct Case
    {
        int32_t kind;
        bool fixed, stowed;
        Z::Vector3 viewport;
        int32_t cue, type;
        float x, y;
        int32_t shakes;
    };
    const Case cases[] = {
        // Free layout: the popup where the player shows, a short shake.
        {1, false, false, seen, 4, 2, 0.25f * w, -0.1f * h, 1},
        // Behind the camera: the centre, lower while stowed.
        {3, false, true, behind, 3, 9, 0.0f, -0.15f * h, 1},
        // Fixed: the centre whatever the player, the other cues, no shake.
        {1, true, false, seen, 17, 2, 0.0f, 0.0f, 0},
        {3, true, true, seen, 16, 9, 0.0f, -0.15f * h, 0},
        // The row's cue stays 9; it shakes longer.
        {5, false, false, seen, 9, 3, 0.25f * w, -0.1f * h, 1},
        {5, true, false, seen, 9, 3, 0.0f, 0.0f, 0},
    };
    PropSession::s_bOwnViewport = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.fixed ? " fixed" : " free") << (c.stowed ? " stowed" : ""));
        PropSession::s_bFixed = c.fixed;
        PropSession::s_bStowed = c.stowed;
        PropSession::s_vViewport = c.viewport;
        PropSession::s_Events.clear();
        PropSession::s_Cues.clear();
        PropSession::s_Collected.clear();
        Ref<Z::GameObject> placeholder = Placeholder(Z::Vector3(0, 0, 10));
        Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("Look"));
        look->get_transform()->SetParent(placeholder->get_transform(), false);
        Ref<LevelProp> prop = rt::New<LevelProp>(c.kind, false, placeholder, look, Ref<Z::GameObject>(), m_hRunner, 1.0f, 0.0f);
        prop->m_iScoreValue = 250;
        const int32_t shakes = m_hSession->GetCameraShakeCount();
        prop->Collect();
        ASSERT_EQ(PropSession::s_Collected.size(), 1u);
        EXPECT_EQ(PropSession::s_Collected[0], Z::Vector3(static_cast<float>(c.kind), c.x, c.y));
        EXPECT_EQ(PropSession::s_Cues, std::vector<int32_t>{c.cue});
        ASSERT_EQ(PropSession::s_Events.size(), 1u);
        EXPECT_EQ(PropSession::s_Events[0], std::make_pair(c.type, c.kind == 3 ? 250 : -1));
        EXPECT_EQ(PropSession::s_vLastPopup, Z::Vector2(c.x, c.y));
        EXPECT_EQ(m_hSession->GetCameraShakeCount(), shakes + c.shakes);
    }
    PropSession::s_bOwnViewport = PropSession::s_bFixed = PropSession::s_bStowed = false;
    metrics->SetScreenWidth(savedWidth);
    metrics->SetScreenHeight(savedHeight);
}

TEST_F(CoinWorld, ASceneTargetIsTargetableFromItsActivationTimeAndKeepsItsHold)
{
    Ref<Z::GameObject> go = Placeholder(Z::Vector3(0, 0, 0));
    Ref<SceneTargetProp> target = rt::New<SceneTargetProp>(go, m_hRunner, true, false, 1.0f);
    EXPECT_EQ(target->GetKind(), 2);
    EXPECT_TRUE(target->IsPointerKind());
    EXPECT_TRUE(target->GetTargetFlagA());
    EXPECT_FALSE(target->GetTargetFlagB());
    Step(target, 0.016f, 0.016f, 0.99f);
    EXPECT_FALSE(target->IsTargetable());
    Step(target, 0.016f, 0.016f, 1.0f);
    EXPECT_TRUE(target->IsTargetable());
    // Held: releasing the pointer keeps the hold; the hold counts unscaled time.
    target->SetHeld(true);
    target->SetHeld(false);
    EXPECT_TRUE(target->m_bHeld);
    Step(target, 0.01f, 0.25f, 1.1f);
    Step(target, 0.01f, 0.25f, 1.2f);
    EXPECT_FLOAT_EQ(target->GetHoldTime(), 0.5f);
    // A deactivated placeholder: not targetable, the hold stops counting.
    go->SetActive(false);
    Step(target, 0.01f, 0.25f, 1.3f);
    EXPECT_FALSE(target->IsTargetable());
    EXPECT_FLOAT_EQ(target->GetHoldTime(), 0.5f);
    go->SetActive(true);
    // Recollectable: every collect leaves it targetable; otherwise once.
    target->SetRecollectable(true);
    target->Collect();
    target->Collect();
    EXPECT_TRUE(target->IsTargetable());
    target->SetRecollectable(false);
    target->Collect();
    EXPECT_FALSE(target->IsTargetable());
    // A seek back before the activation time and a reset clear it.
    target->Reset();
    Step(target, 0.016f, 0.016f, 0.5f);
    EXPECT_FALSE(target->IsTargetable());
    EXPECT_FALSE(target->m_bHeld);
}


TEST(RowMaths, PiecesLieBackFromTheFarthestAndTheRowHidesAfterItsStagger)
{
    // Three pieces of depth 1.5 from distance 100: 106, 103, 100.
    const float expected[] = {100.0f + 2.0f * 1.5f * 2.0f, 100.0f + 2.0f * 1.5f, 100.0f};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(PickupRowProp::PieceDistance(i, 3, 1.5f, 100.0f), expected[i]) << i;
    EXPECT_FLOAT_EQ(PickupRowProp::CollectLength(0.5f, 0.1f, 3), 0.5f + 0.1f * 3.0f);
}

TEST_F(CoinWorld, TouchingOnePieceCollectsTheRowOnceAndItHidesAfterItsCollectLength)
{
    Rider();
    Ref<Z::GameObject> tunablesObject = rt::New<Z::GameObject>(rt::NewString("RowAnims"));
    m_Objects.push_back(tunablesObject);
    Ref<PickupAnimTunables> t = tunablesObject->AddComponent<PickupAnimTunables>();
    t->anims = rt::New<List<Ref<PickupAnim>>>();
    for (float duration : {0.2f, 0.3f, 0.5f, 0.5f})
    {
        Ref<PickupAnim> e = rt::New<PickupAnim>();
        e->m_fDuration = duration;
        e->m_fPieceDelay = 0.1f;
        e->Height = Line(0.0f, 1.0f);
        t->anims->Add(e);
    }
    PickupRowProp::s_hTunables = t;
    Ref<Z::GameObject> placeholder = Placeholder(Z::Vector3(0, 0, 10));
    Ref<PickupRowConfig> config = placeholder->AddComponent<PickupRowConfig>();
    config->m_bStraight = true;
    config->m_vPieceScale = Z::Vector3(1.0f, 1.0f, 1.5f);
    Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("RowLook"));
    look->get_transform()->SetParent(placeholder->get_transform(), false);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<Z::GameObject> piece = rt::New<Z::GameObject>(rt::NewString("Piece"));
        piece->AddComponent<Z::BoxCollider>();
        piece->AddComponent<TriggerZone>();
        piece->get_transform()->SetParent(look->get_transform(), false);
    }
    Ref<PickupRowProp> row = rt::New<PickupRowProp>(placeholder, look, Ref<Z::GameObject>(), m_hRunner);
    row->Begin();
    ASSERT_EQ(row->m_lPieces->get_Count(), 3);
    ASSERT_EQ(row->m_lPieceZones->get_Count(), 4);
    EXPECT_FALSE(row->m_hTriggerNode->m_hGameObject->get_activeSelf());
    // Straight: piece i at 2 * depth * i, the last child first.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(row->m_lPieces->get_Item(i)->m_hTransform->get_localPosition(), Z::Vector3(0.0f, 0.0f, 2.0f * 1.5f * static_cast<float>(i)));
    EXPECT_EQ(row->m_lPieces->get_Item(0)->m_hGameObject.Get(), look->get_transform()->GetChild(2)->get_gameObject().Get());
    Step(row, 0.016f, 0.016f, 0.1f);
    EXPECT_TRUE(row->IsVisible());
    // The second piece's zone fires: every zone of the row is disarmed.
    row->m_lPieceZones->get_Item(2)->Fire();
    EXPECT_TRUE(row->IsAttracting());
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(row->m_lPieceZones->get_Item(i)->m_bArmed) << i;
    row->m_lPieceZones->get_Item(1)->Fire();
    // The next update collects the row at once, one score event.
    Step(row, 0.016f, 0.016f, 0.2f);
    EXPECT_TRUE(row->IsCollected());
    ASSERT_EQ(PropSession::s_Events.size(), 1u);
    EXPECT_EQ(PropSession::s_Events[0].first, 3);
    // Visible until 0.5 + 0.1 * 3 s of collect time have passed.
    const float length = 0.5f + 0.1f * 3.0f;
    Step(row, length - 0.05f, 0.0f, 0.3f);
    EXPECT_TRUE(row->IsVisible());
    Step(row, 0.1f, 0.0f, 0.4f);
    EXPECT_FALSE(row->IsVisible());
    EXPECT_TRUE(row->IsRetired());
    // Retired, the clock still runs for the reactions.
    const float before = row->m_fCollectTime;
    Step(row, 0.25f, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(row->m_fCollectTime, before + 0.25f);
    EXPECT_EQ(PropSession::s_Events.size(), 1u);
    PickupRowProp::s_hTunables = nullptr;
}

// A row of n pieces (each a box and a zone) under a placeholder at the
// origin, laid out by the config, then begun.
Ref<PickupRowProp> MakeRow(CoinWorld* world, std::vector<Ref<Z::GameObject>>& objects, const Ref<LevelRunner>& runner, int32_t n,
                           bool straight, float distance, float lateral, int32_t mode)
{
    (void)world;
    Ref<Z::GameObject> placeholder = rt::New<Z::GameObject>(rt::NewString("Row"));
    objects.push_back(placeholder);
    Ref<PickupRowConfig> config = placeholder->AddComponent<PickupRowConfig>();
    config->m_bStraight = straight;
    config->m_fDistance = distance;
    config->m_fLateral = lateral;
    config->m_iTrackMode = mode;
    config->m_vPieceScale = Z::Vector3(1.0f, 1.0f, 0.5f);
    Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("RowLook"));
    look->get_transform()->SetParent(placeholder->get_transform(), false);
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<Z::GameObject> piece = rt::New<Z::GameObject>(rt::NewString("Piece"));
        piece->AddComponent<Z::BoxCollider>();
        piece->AddComponent<TriggerZone>();
        piece->get_transform()->SetParent(look->get_transform(), false);
    }
    Ref<PickupRowProp> row = rt::New<PickupRowProp>(placeholder, look, Ref<Z::GameObject>(), runner);
    row->Begin();
    return row;
}

class RowReactionWorld : public CoinWorld
{
protected:
    void SetUp() override
    {
        CoinWorld::SetUp();
        m_hReactionsObject = rt::New<Z::GameObject>(rt::NewString("PropReactionTunables"));
        m_hReactions = m_hReactionsObject->AddComponent<PropReactionTunables>();
        // Each curve its own line over the first second, so that a mixed-up
        // curve or set reads another value.
        PropReactionTunables* r = m_hReactions.Get();
        r->CameraDisplace = Line(0.0f, 2.0f);
        r->PlayerInput = Line(1.0f, 0.5f);
        r->PlayerDisplace = Line(0.0f, 3.0f);
        r->PlayerScaleX = Line(0.0f, 0.1f);
        r->PlayerScaleY = Line(0.0f, 0.2f);
        r->PlayerScaleZ = Line(0.0f, 0.3f);
        r->SportCarCameraDisplace = Line(0.0f, -2.0f);
        r->SportCarPlayerInput = Line(1.0f, 0.25f);
        r->SportCarPlayerDisplace = Line(0.0f, -3.0f);
        r->SportCarPlayerScaleX = Line(0.0f, -0.1f);
        r->SportCarPlayerScaleY = Line(0.0f, -0.2f);
        r->SportCarPlayerScaleZ = Line(0.0f, -0.3f);
        PickupRowProp::s_hReactions = m_hReactions;
    }
    void TearDown() override
    {
        PickupRowProp::s_hReactions = nullptr;
        Z::Object::DestroyImmediate(m_hReactionsObject.Get(), false);
        m_hReactions = nullptr;
        CoinWorld::TearDown();
    }
    // A straight row of three, touched and collected, its collect clock at t.
    Ref<PickupRowProp> CollectedRow(float t)
    {
        Ref<PickupRowProp> row = MakeRow(this, m_Objects, m_hRunner, 3, true, 0.0f, 0.0f, 0);
        Step(row, 0.016f, 0.016f, 0.1f);
        row->m_lPieceZones->get_Item(1)->Fire();
        Step(row, 0.0f, 0.0f, 0.1f);
        EXPECT_TRUE(row->IsCollected());
        row->m_fCollectTime = t;
        return row;
    }
    Ref<Z::GameObject> m_hReactionsObject;
    Ref<PropReactionTunables> m_hReactions;
};

TEST_F(RowReactionWorld, ACollectedRowAddsItsCurvesAtItsCollectTimeBySetOfTheRideMode)
{
    Ref<Player> p = Rider();
    struct Case
    {
        int32_t rideMode;
        float camera, input, displace, sx, sy, sz;
    };
    // At 0.5 s each line is halfway: ride mode 2 reads the second set.
    const Case cases[] = {{0, 1.0f, 0.75f, 1.5f, 0.05f, 0.1f, 0.15f}, {2, -1.0f, 0.625f, -1.5f, -0.05f, -0.1f, -0.15f}, {1, 1.0f, 0.75f, 1.5f, 0.05f, 0.1f, 0.15f}};
    Ref<PickupRowProp> row = CollectedRow(0.5f);
    for (const Case& c : cases)
    {
        p->m_eRideMode = c.rideMode;
        p->MultiplyInputScale(false, 1.0f);
        Ref<CameraReaction> camera = rt::New<CameraReaction>();
        Ref<PlayerReaction> player = rt::New<PlayerReaction>();
        camera->m_fDisplaceAmount = 10.0f;
        player->m_fDisplace = 10.0f;
        row->ApplyReactions(camera.Get(), player.Get());
        // Added to what the records held, the phase alike the amount.
        EXPECT_FLOAT_EQ(camera->m_fDisplaceAmount, 10.0f + c.camera) << c.rideMode;
        EXPECT_FLOAT_EQ(camera->m_fDisplacePhase, c.camera) << c.rideMode;
        EXPECT_FLOAT_EQ(p->m_fInputScaleB, c.input) << c.rideMode;
        EXPECT_FLOAT_EQ(player->m_fDisplace, 10.0f + c.displace) << c.rideMode;
        EXPECT_FLOAT_EQ(player->m_fScaleX, c.sx) << c.rideMode;
        EXPECT_FLOAT_EQ(player->m_fScaleY, c.sy) << c.rideMode;
        EXPECT_FLOAT_EQ(player->m_fScaleZ, c.sz) << c.rideMode;
        EXPECT_EQ(camera->m_iModeA, 2);
        EXPECT_EQ(camera->m_iModeB, 2);
        EXPECT_EQ(player->m_iModeA, 2);
        EXPECT_EQ(player->m_iModeB, 2);
    }
    // A row not yet collected adds nothing and leaves the modes.
    Ref<PickupRowProp> waiting = MakeRow(this, m_Objects, m_hRunner, 2, true, 0.0f, 0.0f, 0);
    Ref<CameraReaction> camera = rt::New<CameraReaction>();
    Ref<PlayerReaction> player = rt::New<PlayerReaction>();
    p->MultiplyInputScale(false, 1.0f);
    waiting->ApplyReactions(camera.Get(), player.Get());
    EXPECT_EQ(camera->m_fDisplaceAmount, 0.0f);
    EXPECT_EQ(player->m_fScaleY, 0.0f);
    EXPECT_EQ(camera->m_iModeA, 0);
    EXPECT_EQ(player->m_iModeB, 0);
    EXPECT_EQ(p->m_fInputScaleB, 1.0f);
}

TEST_F(RowReactionWorld, TheRunnerStartsEachFrameFromOneAndTwoRowsMultiplyTheirInput)
{
    Ref<Player> p = Rider();
    Ref<PickupRowProp> a = CollectedRow(0.5f);
    Ref<PickupRowProp> b = CollectedRow(0.25f);
    m_hRunner->m_hRowProps->Add(a);
    m_hRunner->m_hRowProps->Add(b);
    // Two frames: the second starts again from an input scale of 1 and
    // empty records, so nothing piles up across frames.
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        m_hRunner->ApplyPropReactions();
        EXPECT_FLOAT_EQ(p->m_fInputScaleB, (1.0f - 0.5f * 0.5f) * (1.0f - 0.5f * 0.25f)) << frame;
        EXPECT_FLOAT_EQ(m_hRunner->GetCameraReaction()->m_fDisplaceAmount, 2.0f * 0.5f + 2.0f * 0.25f) << frame;
        EXPECT_FLOAT_EQ(m_hRunner->GetPlayerReaction()->m_fScaleZ, 0.3f * 0.5f + 0.3f * 0.25f) << frame;
        EXPECT_EQ(m_hRunner->GetPlayerReaction()->m_iModeA, 2);
    }
    // Without collected rows the frame clears what the last one added.
    m_hRunner->m_hRowProps->Clear();
    m_hRunner->ApplyPropReactions();
    EXPECT_EQ(p->m_fInputScaleB, 1.0f);
    EXPECT_EQ(m_hRunner->GetCameraReaction()->m_fDisplaceAmount, 0.0f);
    EXPECT_EQ(m_hRunner->GetPlayerReaction()->m_iModeA, 0);
}

TEST_F(CoinWorld, AMirroredRowLiesAcrossTheSectionsPlaneOnlyInsideTheSection)
{
    // A bending track (x = 0.1 z²), so that the mirror plane at a section's
    // start does not hold the track's course beyond it.
    trackwriter::TrackDescription d = trackwriter::StraightTrack(10.0f);
    for (size_t i = 0; i < d.centre.size(); ++i)
        d.centre[i].x = 0.1f * d.centre[i].z * d.centre[i].z;
    const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
    Ref<rt::Array<uint8_t>> data = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    std::memcpy(data->data(), bytes.data(), bytes.size());
    Ref<LevelTrack> track = rt::New<LevelTrack>();
    ASSERT_TRUE(track->LoadBytes(data));
    const float length = track->GetLength();
    ASSERT_GT(length, 0.0f);
    m_hRunner->m_hTrack = track;
    Ref<MirrorSection> section = rt::New<MirrorSection>();
    section->range = Z::Vector2(0.2f * length, 0.8f * length);
    Ref<MirrorSection> later = rt::New<MirrorSection>();
    later->range = Z::Vector2(0.4f * length, 0.9f * length);
    m_hRunner->m_hMirrorSections->Add(section);
    m_hRunner->m_hMirrorSections->Add(later);
    // Strictly inside, the first that holds the distance.
    EXPECT_EQ(m_hRunner->FindMirrorSection(0.5f * length).Get(), section.Get());
    EXPECT_EQ(m_hRunner->FindMirrorSection(0.85f * length).Get(), later.Get());
    EXPECT_EQ(m_hRunner->FindMirrorSection(0.2f * length).Get(), nullptr);
    EXPECT_EQ(m_hRunner->FindMirrorSection(0.9f * length).Get(), nullptr);
    // The plane: through the track point of the section's start, normal
    // the track's right there.
    const Z::Vector3 pivot = track->EvaluatePosition(0.2f);
    const Z::Vector3 normal = track->EvaluateRight(0.2f);
    auto reflect = [&](Z::Vector3 p) {
        const Z::Vector3 v = p - pivot;
        return pivot + v - normal * (2.0f * Z::Vector3::Dot(normal, v));
    };
    struct Case
    {
        int32_t mode;
        float u;
        bool mirrored;
    };
    // One piece lies at the distance itself, on the track's centre.
    const Case cases[] = {{1, 0.5f, true}, {1, 0.95f, false}, {0, 0.5f, false}};
    for (const Case& c : cases)
    {
        Ref<PickupRowProp> row = MakeRow(this, m_Objects, m_hRunner, 1, false, c.u * length, 0.0f, c.mode);
        const Z::Vector3 at = row->m_lPieces->get_Item(0)->m_hTransform->get_localPosition();
        const Z::Vector3 onTrack = track->EvaluatePosition(c.u);
        const Z::Vector3 expected = c.mirrored ? reflect(onTrack) : onTrack;
        EXPECT_NEAR(at.x, expected.x, 1e-3f) << c.mode << " " << c.u;
        EXPECT_NEAR(at.y, expected.y, 1e-3f) << c.mode << " " << c.u;
        EXPECT_NEAR(at.z, expected.z, 1e-3f) << c.mode << " " << c.u;
        if (c.mirrored)
        {
            EXPECT_GT(Z::Vector3::Distance(at, onTrack), 0.5f);
        }
    }
}


static int32_t s_iPropCollects;
static void CountPropCollect() { ++s_iPropCollects; }

TEST_F(CoinWorld, ABasePropExpiresOnUnscaledTimeRecollectsAndInRideModeTwoCollectsOnEntry)
{
    auto prop = [&](int32_t kind, int32_t endFrame) { return WindowedProp(kind, Z::Vector3(0, 0, 10), 10, endFrame); };
    // A target ending at 1 s: shown from 0 (frame 10 less the lead-in),
    // targetable until 0.25 s of unscaled time past its end, retired a
    // second past it (no tunables record).
    Ref<LevelProp> target = prop(0, 60);
    EXPECT_EQ(target->m_fStartTime, 0.0f);
    Step(target, 0.016f, 0.016f, 0.5f);
    EXPECT_TRUE(target->IsVisible());
    EXPECT_TRUE(target->IsTargetable());
    Step(target, 0.016f, 0.1f, 1.0f);
    EXPECT_TRUE(target->m_bExpired);
    EXPECT_TRUE(target->IsTargetable());
    Step(target, 0.016f, 0.14f, 1.1f);
    EXPECT_TRUE(target->IsTargetable()) << "0.24 s past the end";
    Step(target, 0.016f, 0.02f, 1.2f);
    EXPECT_FALSE(target->IsTargetable()) << "0.26 s past the end";
    Step(target, 0.016f, 0.73f, 1.9f);
    EXPECT_FALSE(target->IsRetired()) << "0.99 s past the end";
    Step(target, 0.016f, 0.02f, 2.0f);
    EXPECT_TRUE(target->IsRetired());
    EXPECT_FALSE(target->IsVisible());

    // A recollectable target fires its event at every collect, a plain one once.
    Ref<LevelProp> again = prop(0, 1200);
    s_iPropCollects = 0;
    again->add_Collected(LevelProp::CollectedHandler::Bind<&CountPropCollect>());
    again->SetRecollectable(true);
    again->Collect();
    again->Collect();
    again->Collect();
    EXPECT_EQ(s_iPropCollects, 3);
    EXPECT_FALSE(again->IsCollected());
    again->SetRecollectable(false);
    again->Collect();
    again->Collect();
    EXPECT_EQ(s_iPropCollects, 4);
    EXPECT_TRUE(again->IsCollected());

    // Riding in mode 2 a pickup or a valued pickup is collected in the
    // frame after its zone fires, without a flight, and ends at once; a
    // row still flies.
    Ref<Player> rider = Rider();
    rider->m_eRideMode = 2;
    for (int32_t kind : {1, 3, 5})
    {
        SCOPED_TRACE(kind);
        Ref<LevelProp> pickup = prop(kind, 1200);
        Step(pickup, 0.016f, 0.016f, 0.5f);
        ASSERT_TRUE(pickup->IsVisible());
        pickup->OnTriggered();
        EXPECT_TRUE(pickup->IsAttracting());
        Step(pickup, 0.016f, 0.016f, 0.52f);
        EXPECT_EQ(pickup->IsCollected(), kind != 5);
        EXPECT_EQ(pickup->m_fAttractTime, kind != 5 ? 0.0f : 0.016f);
        Step(pickup, 0.016f, 0.016f, 0.54f);
        EXPECT_EQ(pickup->IsRetired(), kind != 5) << "the collect ends in its first frame";
    }
    rider->m_eRideMode = 0;
}

TEST_F(CoinWorld, ALaunchedPickupDriftsByItsVelocityEasingOutOverItsTimeWhileItsAppearEntryPosesIt)
{
    // The kind's shared pose record: appear 0.2 s rising 0 to 2, growing 1
    // to 3 and turning 0 to 90 degrees; then expire, idle and collect.
    Ref<PickupAnimTunables> anims = PoseRecord({0.2f, 0.4f, 0.5f, 0.5f});
    for (int32_t i = 0; i < anims->anims->get_Count(); ++i)
    {
        anims->anims->get_Item(i)->Scale = Line(1.0f, 3.0f);
        anims->anims->get_Item(i)->Spin = Line(0.0f, 90.0f);
    }
    // Shown from 0.25 s (frame 30 less the lead-in), at (3, 0, 10).
    auto pickup = [&]() {
        Ref<LevelProp> p = WindowedProp(1, Z::Vector3(3, 0, 10), 30, 1200);
        p->Launch(Z::Vector3(-6.0f, 0.0f, 3.0f), 0.25f);
        return p;
    };
    const float dt = 1.0f / 60.0f;
    // Frame k of the launch moves it by v dt (1 - k dt / 0.25): after the
    // 15 frames of its time, by v / 60 (15 - 8) = 0.7 v / 6, then no more.
    auto along = [dt](int32_t frames) {
        float sum = 0.0f;
        for (int32_t k = 1; k <= frames; ++k)
            sum += dt * Z::Mathf::Clamp01(1.0f - static_cast<float>(k) * dt / 0.25f);
        return sum;
    };
    LevelProp::s_hAnimsKind1 = anims;
    Ref<LevelProp> prop = pickup();
    ASSERT_EQ(rt::Cast<PickupAnimTunables>(prop->m_hAnims).Get(), anims.Get());
    Ref<Z::Transform> look = prop->m_hInstance->m_hTransform;
    for (int32_t n = 1; n <= 20; ++n)
    {
        SCOPED_TRACE(n);
        Step(prop, dt, dt, 0.25f + static_cast<float>(n) * dt);
        const Z::Vector3 at = prop->GetPosition();
        EXPECT_NEAR(at.x, 3.0f - 6.0f * along(n), 1e-4f);
        EXPECT_NEAR(at.z, 10.0f + 3.0f * along(n), 1e-4f);
        EXPECT_EQ(at.y, 0.0f);
        if (n == 6)
        {
            // 0.1 s into the 0.2 s appear: half way along its curves.
            EXPECT_NEAR(look->get_localPosition().y, 1.0f, 1e-4f);
            EXPECT_NEAR(look->get_localScale().x, 2.0f, 1e-4f);
            EXPECT_NEAR(look->get_localRotation().get_eulerAngles().y, 45.0f, 1e-2f);
        }
    }
    EXPECT_NEAR(prop->GetPosition().x, 3.0f - 0.7f, 1e-4f);
    // A reset puts it back and ends the launch.
    prop->Reset();
    Step(prop, dt, dt, 0.5f);
    EXPECT_EQ(prop->GetPosition().x, 3.0f);

    // Without the kind's record nothing poses it and the launch holds still.
    LevelProp::s_hAnimsKind1 = nullptr;
    Ref<LevelProp> bare = pickup();
    for (int32_t n = 1; n <= 5; ++n)
        Step(bare, dt, dt, 0.25f + static_cast<float>(n) * dt);
    EXPECT_TRUE(bare->IsVisible());
    EXPECT_EQ(bare->GetPosition().x, 3.0f);
}

TEST_F(CoinWorld, APickupsRecordTimesItsFlightCollectAndExpiryAndAHeldTargetCountsItsHold)
{
    // Appear 0.2 s, expire 0.4 s, idle 0.5 s, collect 0.5 s.
    LevelProp::s_hAnimsKind1 = PoseRecord({0.2f, 0.4f, 0.5f, 0.5f});
    auto pickup = [&](int32_t kind, int32_t endFrame) { return WindowedProp(kind, Z::Vector3(3, 0, 10), 30, endFrame); };
    auto height = [](const Ref<LevelProp>& p) { return p->m_hInstance->m_hTransform->get_localPosition().y; };

    // The flight and the collect share the collect entry: its time runs
    // over the flight plus the entry's length; it ends after the entry's
    // 0.5 s, not the second a pickup without a record takes.
    Ref<Player> rider = Rider();
    Ref<LevelProp> taken = pickup(1, 1200);
    Step(taken, 0.016f, 0.016f, 0.3f);
    ASSERT_TRUE(taken->IsVisible());
    taken->OnTriggered();
    const float a = taken->m_fAttractDuration;
    ASSERT_GT(a, 0.0f);
    Step(taken, 0.016f, a / 2.0f, 0.32f);
    EXPECT_TRUE(taken->IsAttracting());
    EXPECT_NEAR(height(taken), 2.0f * (a / 2.0f) / (0.5f + a), 1e-5f);
    Step(taken, 0.016f, a, 0.34f);
    ASSERT_TRUE(taken->IsCollected());
    // Collected, it rides turned as the rider's root.
    const Z::Quaternion lean = Z::Quaternion::Euler(0.0f, 30.0f, 10.0f);
    rider->GetRootNode()->m_hTransform->set_rotation(lean);
    struct Case
    {
        float delta;
        bool retired;
    } cases[] = {{0.2f, false}, {0.2f, false}, {0.15f, true}};
    float collectTime = 0.0f;
    for (const Case& c : cases)
    {
        collectTime += c.delta;
        SCOPED_TRACE(collectTime);
        Step(taken, c.delta, 0.016f, 0.4f);
        EXPECT_EQ(taken->IsRetired(), c.retired);
        EXPECT_NEAR(height(taken), 2.0f * Z::Mathf::Clamp01((collectTime + a) / (0.5f + a)), 1e-5f);
        EXPECT_NEAR(Z::Quaternion::Angle(taken->GetTransform()->get_rotation(), lean), 0.0f, 0.01f);
    }
    rider->GetRootNode()->m_hTransform->set_rotation(Z::Quaternion::get_identity());
    EXPECT_FALSE(taken->IsVisible());

    // Past its end uncollected, the expire entry poses it over 0.4 s of
    // unscaled time, then it retires.
    Ref<LevelProp> missed = pickup(1, 60);
    Step(missed, 0.016f, 0.016f, 0.5f);
    ASSERT_TRUE(missed->IsVisible());
    Step(missed, 0.016f, 0.1f, 1.0f);
    EXPECT_TRUE(missed->m_bExpired);
    EXPECT_NEAR(height(missed), 2.0f * 0.1f / 0.4f, 1e-5f);
    Step(missed, 0.016f, 0.2f, 1.2f);
    EXPECT_FALSE(missed->IsRetired());
    EXPECT_NEAR(height(missed), 2.0f * 0.3f / 0.4f, 1e-5f);
    Step(missed, 0.016f, 0.15f, 1.4f);
    EXPECT_TRUE(missed->IsRetired());
    EXPECT_FALSE(missed->IsVisible());

    // A held target counts its hold in unscaled time while targetable.
    Ref<LevelProp> target = pickup(0, 1200);
    Step(target, 0.016f, 0.016f, 0.5f);
    ASSERT_TRUE(target->IsTargetable());
    target->SetHeld(true);
    Step(target, 0.016f, 0.1f, 0.6f);
    Step(target, 0.016f, 0.25f, 0.7f);
    EXPECT_FLOAT_EQ(target->GetHoldTime(), 0.35f);
    target->Collect();
    Step(target, 0.016f, 0.1f, 0.8f);
    EXPECT_FLOAT_EQ(target->GetHoldTime(), 0.35f) << "no longer targetable once collected";
}

// Where a pickup flies and rides once collected, for a rider leaning 30
// degrees whose model's first anchor stands 1 above its root and whose
// second (the carry anchor) 2 above and 0.5 ahead: a pickup and a coin
// at the first and the carry anchor, a valued pickup half a metre above
// the carry anchor along the root's up (above the first anchor for a
// model without a second).  Halfway through the flight (u = 0.5) the
// pickup stands halfway from where it was.
TEST_F(CoinWorld, AValuedPickupRidesHalfAMetreAboveTheCarryAnchorAndTheOthersAtTheirAnchors)
{
    LevelProp::s_hAnimsKind1 = nullptr;
    LevelProp::s_hAnimsKind3 = nullptr;
    Ref<Player> rider = Rider();
    const Z::Quaternion lean = Z::Quaternion::Euler(0.0f, 0.0f, 30.0f);
    rider->GetRootNode()->m_hTransform->set_rotation(lean);
    Ref<Z::GameObject> modelObject = rt::New<Z::GameObject>(rt::NewString("Model"));
    m_Objects.push_back(modelObject);
    Ref<CharacterModel> model = modelObject->AddComponent<CharacterModel>();
    Ref<Z::GameObject> first = rt::New<Z::GameObject>(rt::NewString("Anchor"));
    Ref<Z::GameObject> second = rt::New<Z::GameObject>(rt::NewString("Carry"));
    m_Objects.push_back(first);
    m_Objects.push_back(second);
    first->get_transform()->set_position(Z::Vector3(0.0f, 1.0f, 0.0f));
    second->get_transform()->set_position(Z::Vector3(0.0f, 2.0f, 0.5f));
    model->m_hAnchor = first->get_transform();
    rider->m_hModel = model;
    const Z::Vector3 up = lean * Z::Vector3(0.0f, 1.0f, 0.0f);
    const Z::Vector3 anchor(0.0f, 1.0f, 0.0f), carry(0.0f, 2.0f, 0.5f);
    const struct
    {
        int32_t kind;
        bool carryAnchor;
        Z::Vector3 target;
    } cases[] = {{1, true, anchor},
                 {3, true, carry + up * 0.5f},
                 {3, false, anchor + up * 0.5f},
                 {4, true, carry},
                 {4, false, anchor}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.carryAnchor ? " with" : " without") << " a carry anchor");
        model->m_hAnchor2 = c.carryAnchor ? second->get_transform() : Ref<Z::Transform>();
        const Z::Vector3 start(3.0f, 0.0f, 10.0f);
        Ref<LevelProp> p = c.kind == 4 ? Ref<LevelProp>(Coin(Placeholder(start, 10, 1200))) : WindowedProp(c.kind, start, 10, 1200);
        Step(p, 0.016f, 0.016f, 0.5f);
        ASSERT_TRUE(p->IsVisible());
        p->OnTriggered();
        ASSERT_TRUE(p->IsAttracting());
        const float a = p->m_fAttractDuration;
        Step(p, 0.016f, a / 2.0f, 0.52f);
        const Z::Vector3 half = Z::Vector3::Lerp(start, c.target, 0.5f);
        EXPECT_LT(Z::Vector3::Distance(p->GetPosition(), half), 1e-4f) << "halfway";
        Step(p, 0.016f, a, 0.54f);
        ASSERT_TRUE(p->IsCollected());
        Step(p, 0.016f, 0.016f, 0.56f);
        EXPECT_LT(Z::Vector3::Distance(p->GetPosition(), c.target), 1e-4f) << "riding";
    }
    rider->m_hModel = nullptr;
}

// A pickup's trigger box rises with its height offset, in the
// placeholder's units (0.6 m over a placeholder scaled 2 up: 0.3), and
// keeps its place along z; a reset takes the offset back.
TEST_F(CoinWorld, AHeightOffsetRaisesThePickupsTriggerBoxInThePlaceholdersUnits)
{
    LevelProp::s_hAnimsKind1 = nullptr;
    Ref<Z::GameObject> placeholder = Placeholder(Z::Vector3(0, 0, 10));
    placeholder->get_transform()->set_localScale(Z::Vector3(1.0f, 2.0f, 1.0f));
    Ref<LevelPropConfig> config = placeholder->AddComponent<LevelPropConfig>();
    config->m_iStartFrame = 10;
    config->m_iEndFrame = 1200;
    Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("Look"));
    look->get_transform()->SetParent(placeholder->get_transform(), false);
    Ref<LevelProp> p = rt::New<LevelProp>(1, false, placeholder, look, Ref<Z::GameObject>(), m_hRunner, 1.0f, 0.0f);
    p->Begin();
    Ref<Z::Transform> box = p->m_hTriggerNode->m_hTransform;
    const Z::Vector3 rest = box->get_localPosition();
    EXPECT_FLOAT_EQ(rest.z, -5.0f) << "the box reaches 10 ahead";
    p->SetHeightOffset(0.6f);
    Step(p, 0.016f, 0.016f, 0.5f);
    EXPECT_FLOAT_EQ(box->get_localPosition().y, rest.y + 0.3f);
    EXPECT_FLOAT_EQ(box->get_localPosition().z, rest.z);
    EXPECT_FLOAT_EQ(look->get_transform()->get_localPosition().y, 0.3f) << "with the instance";
    p->Reset();
    Step(p, 0.016f, 0.016f, 0.6f);
    EXPECT_FLOAT_EQ(box->get_localPosition().y, rest.y);
}

TEST_F(CoinWorld, BeginTakesThePropsSoundIdsFromTheGamesSoundTable)
{
    Ref<GameAudioManager> previous = Services::m_hAudio;
    Ref<GameAudioManager> full = rt::New<GameAudioManager>();
    full->m_hIdByName->Add(rt::NewString(LevelProp::kCollectSoundName), 41);
    full->m_hIdByName->Add(rt::NewString(LevelProp::kHitSoundName), 42);
    Ref<GameAudioManager> other = rt::New<GameAudioManager>();
    other->m_hIdByName->Add(rt::NewString("something else"), 7);
    const struct
    {
        Ref<GameAudioManager> audio;
        int32_t first, second;
    } cases[] = {{full, 41, 42}, {other, 0, 0}, {nullptr, 0, 0}};
    for (const auto& c : cases)
    {
        Services::m_hAudio = c.audio;
        Ref<LevelProp> row = WindowedProp(5, Z::Vector3(0, 0, 10), 10, 1200);
        EXPECT_EQ(row->m_iSoundId, c.first);
        EXPECT_EQ(row->m_iSoundId2, c.second);
    }
    Services::m_hAudio = previous;
}

// Hears the player states the props' collects pass to the level.
struct HearingLevel : LevelActor
{
    std::vector<std::pair<int32_t, int32_t>>* heard;
    void OnCharacterAnimation(int32_t layer, int32_t stateHash, int32_t, float) override { heard->push_back({layer, stateHash}); }
    ZERUZ_CLASS(HearingLevel, LevelActor, "Game.dll", "PropTest", "HearingLevel") {}
};

// Counts the default reactions a collect asks of it.
struct ReactingRider : Player
{
    int32_t defaults;
    void OnDefaultCollectReaction() override { ++defaults; }
    ZERUZ_CLASS(ReactingRider, Player, "Game.dll", "PropTest", "ReactingRider") {}
};

TEST_F(CoinWorld, KindOnePickupsPickTheirReactionByTheFirstMatchingRowAndCycleItsTable)
{
    LevelProp::InitReactions();
    std::memset(LevelProp::s_ReactionCounters, 0, sizeof LevelProp::s_ReactionCounters);
    Ref<Player> p = Rider();
    struct Case
    {
        int32_t rideMode;
        bool scripted, secondary, variant;
        int32_t counter, table;
        bool notify, fallback;
    };
    const Case cases[] = {
        {5, true, true, true, 7, 3, true, false},   {2, false, true, false, 8, 8, true, false},
        {3, true, false, false, 5, 5, true, false}, {3, false, false, false, 6, 4, true, false},
        {1, true, true, false, 4, 6, true, false},  {4, false, false, false, 2, 7, true, false},
        {0, true, true, true, 9, 9, false, false},  {0, true, true, false, 3, 2, false, false},
        {6, true, false, true, 1, 1, false, true},  {0, false, false, true, 0, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ride mode " << c.rideMode << " table " << c.table);
        p->m_eRideMode = c.rideMode;
        p->m_bSegmentActive = c.scripted;
        p->m_iSecondaryIndex = c.secondary ? 1 : -1;
        m_hRunner->m_bReactionVariant = c.variant;
        const int32_t length = c.table == 0 ? 3 : 2;
        // Four picks walk the table round from the counter's entry.
        for (int32_t i = 0; i < 4; ++i)
        {
            int32_t hash = 0;
            bool notify = !c.notify, fallback = !c.fallback;
            ASSERT_TRUE(LevelProp::PickReaction(p.Get(), m_hRunner.Get(), &hash, &notify, &fallback));
            EXPECT_EQ(hash, LevelProp::s_ReactionHashes[c.table][i % length]);
            EXPECT_EQ(notify, c.notify);
            EXPECT_EQ(fallback, c.fallback);
        }
        EXPECT_EQ(LevelProp::s_ReactionCounters[c.counter], 4);
    }
    // Table 0 holds three states, the others two; table 6 names one twice.
    EXPECT_NE(LevelProp::s_ReactionHashes[0][2], LevelProp::s_ReactionHashes[0][0]);
    EXPECT_EQ(LevelProp::s_ReactionHashes[6][0], LevelProp::s_ReactionHashes[6][1]);
    EXPECT_NE(LevelProp::s_ReactionHashes[7][0], LevelProp::s_ReactionHashes[7][1]);
    // Ride mode 7 has no reaction and leaves every counter.
    p->m_eRideMode = 7;
    int32_t before[LevelProp::kReactionTables];
    std::memcpy(before, LevelProp::s_ReactionCounters, sizeof before);
    int32_t hash = 0;
    bool notify = false, fallback = false;
    EXPECT_FALSE(LevelProp::PickReaction(p.Get(), m_hRunner.Get(), &hash, &notify, &fallback));
    EXPECT_EQ(std::memcmp(before, LevelProp::s_ReactionCounters, sizeof before), 0);
    m_hRunner->m_bReactionVariant = false;
}

TEST_F(CoinWorld, ACollectTellsTheLevelTheRideModeReactionOrAsksTheRiderForItsDefault)
{
    LevelProp::InitReactions();
    std::memset(LevelProp::s_ReactionCounters, 0, sizeof LevelProp::s_ReactionCounters);
    Ref<ReactingRider> p = rt::New<ReactingRider>();
    p->m_iIndex = 0;
    Ref<Z::GameObject> root = rt::New<Z::GameObject>(rt::NewString("Root"));
    m_Objects.push_back(root);
    p->m_hRootNode = rt::New<SceneNode>();
    p->m_hRootNode->m_hGameObject = root;
    p->m_hRootNode->m_hTransform = root->get_transform();
    m_hSession->SetPlayerRaw(p);
    std::vector<std::pair<int32_t, int32_t>> heard;
    Ref<Z::GameObject> levelObject = rt::New<Z::GameObject>(rt::NewString("Level"));
    m_Objects.push_back(levelObject);
    Ref<HearingLevel> level = levelObject->AddComponent<HearingLevel>();
    level->heard = &heard;
    m_hRunner->m_hLevelComponent = level;
    auto collect = [&](int32_t kind, const char* modelState) {
        Ref<Z::GameObject> placeholder = Placeholder(Z::Vector3(0, 0, 10));
        if (modelState != nullptr)
        {
            Ref<LevelPropConfig> config = placeholder->AddComponent<LevelPropConfig>();
            config->m_iEndFrame = 600;
            config->m_bPlayerReaction = true;
            config->m_sModelState = rt::NewString(modelState);
        }
        Ref<Z::GameObject> look = rt::New<Z::GameObject>(rt::NewString("Look"));
        look->get_transform()->SetParent(placeholder->get_transform(), false);
        Ref<LevelProp> prop = rt::New<LevelProp>(kind, false, placeholder, look, Ref<Z::GameObject>(), m_hRunner, 1.0f, 0.0f);
        prop->Collect();
    };
    // Riding in mode 5, two pickups: the level hears table 3 in turn.
    p->m_eRideMode = 5;
    collect(1, nullptr);
    collect(1, nullptr);
    using Heard = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(heard, (Heard{{0, LevelProp::s_ReactionHashes[3][0]}, {0, LevelProp::s_ReactionHashes[3][1]}}));
    EXPECT_EQ(p->defaults, 0);
    // On foot the level hears nothing; the rider's default reaction plays.
    heard.clear();
    p->m_eRideMode = 0;
    collect(1, nullptr);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(p->defaults, 1);
    // An authored reaction replaces the table: in mode 3 the level hears the
    // authored state, or -1 without one; kinds 3 and 5 take no table.
    p->m_eRideMode = 3;
    collect(3, "Wave");
    collect(1, "");
    collect(3, nullptr);
    collect(5, nullptr);
    EXPECT_EQ(heard, (Heard{{0, Z::Animator::StringToHash(rt::NewString("Wave"))}, {0, -1}}));
    EXPECT_EQ(LevelProp::s_ReactionCounters[6], 0);
    p->m_eRideMode = 0;
    collect(1, "Wave");
    EXPECT_EQ(p->defaults, 1);
    m_hRunner->m_hLevelComponent = nullptr;
}
}  // namespace proptest

namespace zoneproptest
{
using namespace Game;
namespace Z = ZeruzEngine;

// An entry whose curves the test reads back: height and depth rise
// linearly from a to b, uniform scale from 1 to 2, yaw from 0 to 90.
Ref<ZonePropAnim> Entry(float duration, float a, float b, Ref<List<Ref<Z::Mesh>>> frames = nullptr)
{
    Ref<ZonePropAnim> e = rt::New<ZonePropAnim>();
    e->duration = duration;
    e->Scale = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    e->EulerY = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 90.0f);
    e->Height = Z::AnimationCurve::Linear(0.0f, a, 1.0f, b);
    e->Depth = Z::AnimationCurve::Linear(0.0f, a, 1.0f, b);
    e->frames = frames;
    e->frameCount = frames != nullptr ? frames->get_Count() : 0;
    return e;
}

class ZonePropWorld : public testing::Test
{
protected:
    static constexpr float kStart = 2.0f;
    static constexpr float kAppear = 0.5f;
    static constexpr float kIdle = 0.5f;
    static constexpr float kHit = 0.4f;
    void SetUp() override
    {
        m_hRunnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
        Ref<Z::GameObject> rootObject = rt::New<Z::GameObject>(rt::NewString("ZoneProp"));
        m_Objects.push_back(rootObject);
        m_hFrames = rt::New<List<Ref<Z::Mesh>>>();
        for (int32_t i = 0; i < 3; ++i)
            m_hFrames->Add(rt::New<Z::Mesh>());
        prop = rt::New<ZoneProp>();
        prop->m_aAnims = rt::NewArray<ZoneProp::Anims>(ZoneProp::kParts);
        prop->m_hRunner = m_hRunnerObject->AddComponent<LevelRunner>();
        prop->m_fTime = kStart;
        prop->m_hModel = LevelProp::SceneUtils()->WrapGameObject(rootObject);
        for (int32_t k = 0; k < ZoneProp::kParts; ++k)
        {
            Ref<Z::GameObject> part = rt::New<Z::GameObject>(rt::NewString(k == 0 ? "PartA" : "PartB"));
            part->AddComponent<Z::MeshFilter>();
            part->get_transform()->SetParent(rootObject->get_transform(), false);
            part->get_transform()->set_localPosition(Z::Vector3(0.0f, 1.0f + static_cast<float>(k), 0.0f));
            prop->m_aParts->data()[k] = LevelProp::SceneUtils()->WrapGameObject(part);
            Ref<List<Ref<ZonePropAnim>>> list = rt::New<List<Ref<ZonePropAnim>>>();
            list->Add(Entry(kAppear, 0.0f, 1.0f, m_hFrames));
            list->Add(Entry(1.0f, 0.0f, 0.0f));
            list->Add(Entry(kIdle, 2.0f, 3.0f));
            list->Add(Entry(kHit, 4.0f, 5.0f, m_hFrames));
            prop->m_aAnims->data()[k] = list;
        }
        Ref<Z::GameObject> zoneObject = rt::New<Z::GameObject>(rt::NewString("Zone"));
        zoneObject->get_transform()->SetParent(rootObject->get_transform(), false);
        zoneObject->AddComponent<Z::BoxCollider>();
        prop->m_hZone = zoneObject->AddComponent<TriggerZone>();
        prop->m_hZone->Arm();
        prop->Reset();
    }
    void TearDown() override
    {
        for (Ref<Z::GameObject> go : m_Objects)
            Z::Object::DestroyImmediate(go.Get(), false);
        m_Objects.clear();
        Z::Object::DestroyImmediate(m_hRunnerObject.Get(), false);
        prop = nullptr;
        m_hFrames = nullptr;
        physicstest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    float PartY(int32_t k) { return prop->m_aParts->data()[k]->m_hTransform->get_localPosition().y; }
    Ref<Z::Mesh> PartMesh(int32_t k) { return prop->m_aParts->data()[k]->m_hGameObject->GetComponent<Z::MeshFilter>()->get_sharedMesh(); }
    Ref<ZoneProp> prop;
    Ref<Z::GameObject> m_hRunnerObject;
    Ref<List<Ref<Z::Mesh>>> m_hFrames;
    std::vector<Ref<Z::GameObject>> m_Objects;
};

TEST_F(ZonePropWorld, APropShowsAtItsStartAppearsUntilTheEndOfTheEntryThenIdlesOnTheBeat)
{
    // Before the start: inactive and untouched.
    prop->Update(0.016f, kStart - 0.01f);
    EXPECT_FALSE(prop->m_bVisible);
    EXPECT_FALSE(prop->m_hModel->m_hGameObject->get_activeSelf());
    EXPECT_FLOAT_EQ(PartY(1), 2.0f);
    // Exactly at the end of the appear entry it still shows it, at t = 1:
    // height 1 over the stored y, the last frame.
    prop->Update(0.016f, kStart + kAppear);
    EXPECT_TRUE(prop->m_bVisible);
    EXPECT_TRUE(prop->m_hModel->m_hGameObject->get_activeSelf());
    for (int32_t k = 0; k < ZoneProp::kParts; ++k)
    {
        EXPECT_FLOAT_EQ(PartY(k), 1.0f + static_cast<float>(k) + 1.0f) << k;
        EXPECT_EQ(PartMesh(k).Get(), m_hFrames->get_Item(2).Get());
    }
    // A moment later the idle entry at 1 minus the beat's pulse over two beats.
    const float later = kStart + kAppear + 0.05f;
    prop->m_hRunner->m_fLevelTime = later;
    prop->Update(0.016f, later);
    const float t = 1.0f - prop->m_hRunner->GetBeatPulse(1.0f / kIdle);
    EXPECT_NEAR(PartY(0), 1.0f + 2.0f + t, 1e-5f);
    EXPECT_NEAR(prop->m_aParts->data()[0]->m_hTransform->get_localPosition().z, 2.0f + t, 1e-5f);
    EXPECT_NEAR(prop->m_aParts->data()[0]->m_hTransform->get_localScale().x, 1.0f + t, 1e-5f);
}

TEST_F(ZonePropWorld, AFiredZonePlaysTheHitOnTheFrameDeltaAndASeekHidesTheProp)
{
    prop->Update(0.016f, kStart + 1.0f);
    prop->m_hZone->MarkFired();
    // The level time jumps about; only the deltas count.
    prop->Update(kHit * 0.25f, 100.0f);
    prop->Update(kHit * 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(prop->m_fHitTime, kHit * 0.5f);
    EXPECT_NEAR(PartY(0), 1.0f + 4.0f + 0.5f, 1e-5f);
    EXPECT_EQ(PartMesh(0).Get(), m_hFrames->get_Item(1).Get());
    // Past its end the time is not clamped (the curve's own ends decide)
    // and the frame holds at the last.
    prop->Update(kHit, 0.0f);
    EXPECT_FLOAT_EQ(prop->m_fHitTime / kHit, 1.5f);
    EXPECT_NEAR(PartY(0), 1.0f + prop->Entry(0, ZoneProp::kHit)->Height->Evaluate(1.5f), 1e-5f);
    EXPECT_EQ(PartMesh(0).Get(), m_hFrames->get_Item(2).Get());
    prop->Reset();
    EXPECT_FALSE(prop->m_bVisible);
    EXPECT_FALSE(prop->m_bHit);
    EXPECT_EQ(prop->m_fHitTime, 0.0f);
    EXPECT_FALSE(prop->m_hModel->m_hGameObject->get_activeSelf());
    EXPECT_TRUE(PartMesh(0) == nullptr);
    EXPECT_TRUE(prop->m_aParts->data()[0]->m_hMesh == nullptr);
}

// The runner steps its pads with its level time each frame; a pad without
// its animation record keeps its model as authored through a seek and
// only reports hits.
TEST_F(ZonePropWorld, TheRunnerStepsItsPadsAndAPadWithoutAnimationsKeepsItsModel)
{
    Ref<LevelRunner> runner = prop->m_hRunner;
    runner->EnsureTimedLists();
    runner->m_hPadObjects->Add(prop);
    runner->m_fLevelTime = kStart + 0.1f;
    runner->StepSwitchesAndPads(0.016f, 0.0f);
    EXPECT_TRUE(prop->m_bVisible);
    EXPECT_TRUE(prop->m_hModel->m_hGameObject->get_activeSelf());
    EXPECT_NEAR(PartY(0), 1.0f + 0.2f, 1e-5f) << "the appear entry at a fifth";

    prop->m_aAnims = nullptr;
    prop->m_bHit = true;
    prop->Reset();
    EXPECT_FALSE(prop->m_bHit);
    EXPECT_TRUE(prop->m_hModel->m_hGameObject->get_activeSelf());
    EXPECT_TRUE(PartMesh(0) != nullptr);
    runner->m_fLevelTime = kStart + 0.3f;
    runner->StepSwitchesAndPads(0.016f, 0.0f);
    EXPECT_NEAR(PartY(0), 1.0f + 0.2f, 1e-5f);
}

TEST_F(ZonePropWorld, TheFrameIsClampedToTheEntrysFrames)
{
    ZonePropAnim* e = prop->Entry(0, ZoneProp::kAppear);
    struct Case
    {
        float t;
        int32_t frame;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.34f, 1}, {0.99f, 2}, {1.0f, 2}, {3.0f, 2}};
    for (const Case& c : cases)
    {
        prop->ShowFrame(0, e, c.t);
        EXPECT_EQ(PartMesh(0).Get(), m_hFrames->get_Item(c.frame).Get()) << c.t;
        EXPECT_EQ(prop->m_aParts->data()[0]->m_hMesh.Get(), m_hFrames->get_Item(c.frame).Get());
    }
}
}  // namespace zoneproptest

ZERUZ_REGISTER(proptest::HearingLevel)
ZERUZ_REGISTER(proptest::ReactingRider)

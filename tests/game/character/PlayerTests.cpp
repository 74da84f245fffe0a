// The controlled player's steering, lean, drift score, ride modes and
// bounds step, on a player whose nodes the tests make, with a session that
// records its reports and answers its queries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/camera/GameCamera.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/GameSessionState.h"
#include "game/input/GameInput.h"
#include "game/input/InputSession.h"
#include "game/scene/Curves.h"
#include "game/scene/TransformState.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"
#include "tests/support/CollectorBytes.h"

namespace glyphtest
{
Object* NewNativeMaterial();
}  // namespace glyphtest

namespace playertest
{
using namespace Game;
namespace Z = ZeruzEngine;

struct ReportingSession : GameFlowController
{
    bool m_bTimed;
    bool m_bSuspended;
    float m_fValue;
    int32_t m_iPhase;
    static inline std::vector<std::pair<int32_t, bool>> s_Reports;
    bool IsInTimedSection() override { return m_bTimed; }
    bool AreProbesSuspended() override { return m_bSuspended; }
    float GetPlayValue() override { return m_fValue; }
    int32_t GetPlayPhase() override { return m_iPhase; }
    void ReportPerformance(int32_t kind, bool flag, Ref<System::Object>) override { s_Reports.push_back({kind, flag}); }
    void Ctor()
    {
        GameFlowController::Ctor();
        m_fValue = 1.0f;
        m_iPhase = 4;
    }
    ZERUZ_CLASS(ReportingSession, GameFlowController, "Game.dll", "PlayerTest", "ReportingSession") { b.Ctor<&ReportingSession::Ctor>(); }
};

class PlayerWorld : public scenefixture::SceneUtilFixture
{
protected:
    void SetUp() override
    {
        const bool playing = IsWorldPlaying();
        SetIsWorldPlaying(false);
        Services::GetObjectFactory();
        SetIsWorldPlaying(playing);
        if (!Services::m_hTunables)
            Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        scenefixture::SceneUtilFixture::SetUp();
        m_hTunablesObject = rt::New<Z::GameObject>(rt::NewString("Tunables"));
        Services::m_hTunables->m_hActorTunables = m_hTunablesObject->AddComponent<ActorTunables>();
        m_hSession = rt::New<ReportingSession>();
        m_hSaved = Services::m_hSession;
        Services::m_hSession = m_hSession;
        ReportingSession::s_Reports.clear();
        GameSessionState::SetUnscaledDeltaTime(0.0f);
        GameInput::SetOverrideAxes(false, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        GameInput::SetOverrideAxes(false, 0.0f, 0.0f);
        GameSessionState::SetUnscaledDeltaTime(0.0f);
        Services::m_hSession = m_hSaved;
        Services::m_hTunables->m_hActorTunables = nullptr;
        scenefixture::SceneUtilFixture::TearDown();
    }
    Ref<SceneNode> NewNode(const char* name, Ref<SceneNode> parent)
    {
        return m_Util->CreateNode(Str(name), parent ? parent->m_hGameObject : Ref<Z::GameObject>());
    }
    // A player with the pivot, loose-wheel pivots and steer node the
    // constructor makes.
    Ref<Player> Rider()
    {
        Ref<Player> p = rt::New<Player>();  // field defaults, no content
        p->m_iIndex = 0;
        p->m_hRootNode = NewNode("Root", nullptr);
        p->m_hPivotNode = NewNode("Pivot", p->m_hRootNode);
        p->m_hWheelPivot = NewNode("WheelPivot", p->m_hPivotNode);
        SetZ(p->m_hWheelPivot, Player::kWheelPivotZ);
        p->m_hWheelPivotInner = NewNode("WheelPivotInner", p->m_hWheelPivot);
        SetZ(p->m_hWheelPivotInner, -Player::kWheelPivotZ);
        p->m_hSteerNode = NewNode("Steer", p->m_hRootNode);
        return p;
    }
    static void SetZ(Ref<SceneNode> n, float z) { n->m_hTransform->set_localPosition(Z::Vector3(0.0f, 0.0f, z)); }
    static float Yaw(Ref<SceneNode> n)
    {
        const float y = n->m_hTransform->get_localEulerAngles().y;
        return y > 180.0f ? y - 360.0f : y;
    }
    Ref<Z::GameObject> m_hTunablesObject;
    Ref<ReportingSession> m_hSession;
    Ref<GameFlowController> m_hSaved;
};

// The shoot prompt: open for its time, its meter full a tenth of a second
// after it opens or after a shot emptied it, and empty again once the
// window has closed; a window of no time never opens.
TEST(ShootWindow, TheWindowLastsItsTimeAndItsMeterFillsOverATenthAfterEachShot)
{
    GameInput::OpenShootWindow(0.0f);
    GameInput::ResetShootMeter();
    EXPECT_FALSE(GameInput::IsShootWindowOpen());
    GameInput::UpdateShootWindow(0.2f);
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::OpenShootWindow(-1.0f);
    EXPECT_FALSE(GameInput::IsShootWindowOpen());
    GameInput::OpenShootWindow(0.5f);
    EXPECT_TRUE(GameInput::IsShootWindowOpen());
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::UpdateShootWindow(0.05f);
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::UpdateShootWindow(0.051f);
    EXPECT_TRUE(GameInput::IsShootMeterFull());
    // A shot empties it; it fills again over the next tenth.
    GameInput::ResetShootMeter();
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::UpdateShootWindow(0.09f);
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::UpdateShootWindow(0.02f);
    EXPECT_TRUE(GameInput::IsShootMeterFull());
    // 0.211 s gone: the window closes after its 0.5 and takes the meter
    // with it, so the next window starts empty.
    GameInput::UpdateShootWindow(0.28f);
    EXPECT_TRUE(GameInput::IsShootWindowOpen());
    GameInput::UpdateShootWindow(0.02f);
    EXPECT_FALSE(GameInput::IsShootWindowOpen());
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::OpenShootWindow(1.0f);
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::UpdateShootWindow(0.05f);
    EXPECT_FALSE(GameInput::IsShootMeterFull());
    GameInput::OpenShootWindow(0.0f);
    GameInput::ResetShootMeter();
}

TEST_F(PlayerWorld, StickMappingsTurnTheAxesAndAnUnknownCodeLeavesTheOutputAlone)
{
    struct Case
    {
        int32_t mapping;
        Z::Vector2 expected;
    } cases[] = {{0, {1.0f, 0.25f}}, {1, {-0.25f, 1.0f}}, {2, {-1.0f, 0.25f}}, {3, {0.25f, -1.0f}}, {4, {7.0f, 8.0f}}, {-1, {7.0f, 8.0f}}};
    GameInput::SetOverrideAxes(true, 1.0f, 0.25f);
    for (const Case& c : cases)
    {
        Z::Vector2 out(7.0f, 8.0f);
        Player::ReadStick(c.mapping, &out);
        EXPECT_EQ(out.x, c.expected.x) << c.mapping;
        EXPECT_EQ(out.y, c.expected.y) << c.mapping;
    }
    // Without the override source the axes are neutral.
    GameInput::SetOverrideAxes(false, 1.0f, 0.25f);
    Z::Vector2 out(7.0f, 8.0f);
    Player::ReadStick(0, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

TEST_F(PlayerWorld, TheSteerLimitCutsTheLateralInputBeforeTheMultipliersButNotTheBlendedStick)
{
    Ref<Player> p = Rider();
    p->SetStickMapping(1, 1, 0.0f);
    GameInput::SetOverrideAxes(true, 0.0f, -1.0f);  // mapping 1: a full right stick
    p->SetSteerMax(true, 0.3f);
    p->SetInputScaleB(false, 2.0f);
    p->SetInputScaleC(true, 1.5f);
    p->m_vEdgeFactors = Z::Vector4(0.1f, 0.5f, 1.0f, 1.0f);  // left, right, down, up
    const Z::Vector2 steer = p->SteerInput(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(p->GetStick().x, 1.0f);
    // 0.3 times A 1, B 2, C 1.5 and the right edge factor 0.5.
    EXPECT_FLOAT_EQ(steer.x, 0.3f * 2.0f * 1.5f * 0.5f);
    EXPECT_FLOAT_EQ(p->GetSteerScale().x, 1.5f);
    // The lower limit holds the other way.
    GameInput::SetOverrideAxes(true, 0.0f, 1.0f);
    p->SetSteerMin(true, -0.2f);
    EXPECT_FLOAT_EQ(p->SteerInput(1.0f, 1.0f, 1.0f).x, -0.2f * 3.0f * 0.1f);
}

TEST_F(PlayerWorld, TurnsStartOnAResumeOrAHardSteerAgainstTheLastSideAndNeverInTheCar)
{
    Ref<Player> p = Rider();
    GameSessionState::SetUnscaledDeltaTime(0.02f);
    // The first steer counts as a resume.
    EXPECT_EQ(p->TurnTrigger(-0.6f), -1);
    // Back and forth within 0.04 s: the idle time never passes 0.04.
    EXPECT_EQ(p->TurnTrigger(0.0f), 0);
    EXPECT_EQ(p->TurnTrigger(0.3f), 0);
    // A hard right steer after the left turn needs a lateral velocity that
    // is not positive.
    p->m_fLateralVelocity = 1.0f;
    EXPECT_EQ(p->TurnTrigger(0.8f), 0);
    p->m_fLateralVelocity = 0.0f;
    EXPECT_EQ(p->TurnTrigger(0.8f), 1);
    EXPECT_EQ(p->m_iTurnSide, 1);
    // After more than 0.04 s idle a small steer is a resume again.
    p->TurnTrigger(0.0f), p->TurnTrigger(0.0f), p->TurnTrigger(0.0f);
    EXPECT_EQ(p->TurnTrigger(-0.2f), -1);

    Ref<Player> car = Rider();
    car->SetRideModeCode(2);
    EXPECT_EQ(car->TurnTrigger(-0.9f), 0);
    EXPECT_EQ(car->m_iTurnSide, 0);
}

TEST_F(PlayerWorld, TheCarKeepsFullLeanAndItsDriftAngleWithoutSlide)
{
    Ref<Player> p = Rider();
    p->SetRideModeCode(2);
    p->m_fDriftAngle = 12.0f;
    p->m_fSlideSmooth = 0.0f;
    p->UpdateLean(0.016f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(p->m_fLeanWeight, 1.0f);
    EXPECT_EQ(p->GetDriftAngle(), 12.0f);

    // Bike: the lean follows |t| at 16 per second.
    Ref<Player> bike = Rider();
    bike->UpdateLean(0.025f, -0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(bike->m_fLeanWeight, 0.5f * 0.4f);
    EXPECT_EQ(bike->GetDriftAngle(), 0.0f);
}

TEST_F(PlayerWorld, ADelayBeyondTheHistoryReadsItsOldestEntry)
{
    struct Case
    {
        int32_t delay;
        int32_t entry;  // the history index read, after the shift
    } cases[] = {{40, 29}, {29, 29}, {3, 3}, {-2, 0}};
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        Services::m_hTunables->m_hActorTunables->m_iBikeLooseWheelDelayFrames = c.delay;
        Services::m_hTunables->m_hActorTunables->m_fBikeLooseWheelRotYScaler = 1.0f;
        // Entry i holds i / 10 before the shift, so after it entry i holds
        // (i - 1) / 10 and entry 0 the new offset.
        for (int32_t i = 0; i < Player::kHistory; ++i)
            (*p->m_hOffsetHistory)[i] = static_cast<float>(i) / 10.0f;
        const float o1 = 0.0f;
        p->UpdateLean(0.016f, 0.0f, 0.0f, o1);
        EXPECT_EQ((*p->m_hOffsetHistory)[29], 2.8f) << "the oldest entry is dropped";
        const float target = c.entry == 0 ? o1 : static_cast<float>(c.entry - 1) / 10.0f;
        const float w = Z::Mathf::Sign(target - o1) * 57.29578f * std::atan(std::fabs(target - o1));
        EXPECT_NEAR(Yaw(p->m_hSteerNode), w, 1e-3f) << c.delay;
        EXPECT_NEAR(Yaw(p->m_hWheelPivot), -w, 1e-3f) << c.delay;
    }
}

// Drives a slide of the given ticks (one unit of offset change per tick,
// steering into it), then ends it by steering the other way.
void Slide(Ref<Player> p, int32_t ticks, float side, const DriftRules& rules)
{
    for (int32_t i = 0; i < ticks; ++i)
        p->UpdateDriftScore(0.016f, 0.5f * side, 1.0f * side, rules);
}

TEST_F(PlayerWorld, DriftsAreReportedByTheirTicksWhenTheSlideEnds)
{
    const DriftRules rules{true, 4, 10};
    struct Case
    {
        int32_t ticks;
        int32_t reports;
        bool flag;
    } cases[] = {{3, 0, false}, {7, 1, false}, {10, 1, true}, {12, 1, true}};
    for (const Case& c : cases)
    {
        ReportingSession::s_Reports.clear();
        Ref<Player> p = Rider();
        Slide(p, c.ticks, 1.0f, rules);
        EXPECT_EQ(p->m_iDriftTicks, c.ticks);
        EXPECT_FLOAT_EQ(p->m_fDriftLevel, std::fmin(1.0f, c.ticks / 10.0f));
        // Steering left while the step is positive ends it at once.
        p->m_fDriftStep = 0.5f;
        EXPECT_EQ(p->UpdateDriftScore(0.016f, -0.5f, 1.0f, rules), 0.0f);
        ASSERT_EQ(static_cast<int32_t>(ReportingSession::s_Reports.size()), c.reports) << c.ticks;
        if (c.reports)
        {
            EXPECT_EQ(ReportingSession::s_Reports[0].first, 2);
            EXPECT_EQ(ReportingSession::s_Reports[0].second, c.flag) << c.ticks;
        }
        EXPECT_FALSE(p->m_bDrifting);
        EXPECT_EQ(p->m_iDriftTicks, 0);
    }
}

TEST_F(PlayerWorld, ADriftEndingDuringAShiftPushOrHopIsClearedUnreported)
{
    const DriftRules rules{true, 4, 10};
    for (bool Character::*flag : {&Character::m_bShifting, &Character::m_bPushing, &Character::m_bHopping})
    {
        ReportingSession::s_Reports.clear();
        Ref<Player> p = Rider();
        Slide(p, 12, -1.0f, rules);
        EXPECT_TRUE(p->m_bDrifting);
        EXPECT_LT(p->m_fDriftTotal, 0.0f);
        (p.Get()->*flag) = true;
        p->UpdateDriftScore(0.016f, -0.5f, -1.0f, rules);
        EXPECT_TRUE(ReportingSession::s_Reports.empty());
        EXPECT_FALSE(p->m_bDrifting);
        EXPECT_EQ(p->m_fDriftTotal, 0.0f);
        EXPECT_EQ(p->m_fDriftLevel, 0.0f);
    }
    // With the switch off nothing is scored.
    Ref<Player> p = Rider();
    Slide(p, 12, 1.0f, DriftRules{});
    EXPECT_EQ(p->m_iDriftTicks, 0);
}

TEST_F(PlayerWorld, DriftParticlesFollowTheDriftsSideAndDecayOnlyOnABikeWithItsRigPart)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Fx"));
    Ref<PlayerFxSettings> fx = go->AddComponent<PlayerFxSettings>();
    fx->m_fBaseEmission = 0.2f;
    fx->m_fBaseLifetime = 0.5f;
    fx->m_fDecayTime = 0.5f;
    GameSessionState::SetUnscaledDeltaTime(0.1f);
    Ref<Player> p = Rider();
    p->m_hFxSettings = fx;
    p->m_bRigPartActive = true;
    p->m_fDriftIntensity = 0.5f;
    p->m_bDrifting = true;
    p->m_fDriftTotal = -2.0f;  // a left drift feeds set B
    p->m_fDriftRateA = p->m_fDriftLifeA = 0.1f;
    p->UpdateDriftParticles(0.1f);
    EXPECT_FLOAT_EQ(p->m_fDriftRateB, 0.2f + 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(p->m_fDriftLifeB, 0.5f + 0.5f * 0.5f);
    EXPECT_EQ(p->m_fDriftRateA, 0.0f) << "0.1 less the decay 0.2, held at 0";
    p->m_bDrifting = false;
    p->UpdateDriftParticles(0.1f);
    EXPECT_FLOAT_EQ(p->m_fDriftRateB, 0.6f - 0.2f);
    EXPECT_FLOAT_EQ(p->m_fDriftLifeB, 0.75f - 0.2f);
    // Outside ride mode 0, or without the rig part, the factors stay.
    for (int32_t mode : {2, 0})
    {
        p->m_eRideMode = mode;
        p->m_bRigPartActive = mode != 0;
        p->UpdateDriftParticles(0.1f);
        EXPECT_FLOAT_EQ(p->m_fDriftRateB, 0.4f) << mode;
    }
}

// The presentation record's drift switch gates the drift steps whole: off,
// the drift value (and with it the loop sound and the particles) keeps what
// it held; on, it follows the drift's level (0 with no drift) at 8 a
// second of unscaled time.
TEST_F(PlayerWorld, TheDriftValueFollowsTheDriftOnlyWithTheDriftSwitch)
{
    Ref<PresentationTunables> t = m_hTunablesObject->AddComponent<PresentationTunables>();
    t->m_iDriftMinimumTicks = 4, t->m_iDriftFullTicks = 10;
    for (const bool on : {false, true})
    {
        Ref<Player> p = Rider();
        p->m_hCheckpoint = rt::New<CheckpointRecord>();
        p->m_hRootNode->m_hTransformState = rt::New<TransformState>();
        p->m_hBodyNode = NewNode("Body", p->m_hPivotNode);
        t->m_bDriftScore = on;
        p->m_hPresentationTunables = t;
        p->m_fDriftIntensity = 0.5f;
        GameSessionState::SetUnscaledDeltaTime(0.05f);
        ASSERT_EQ(gametest::Thrown([&] { p->Tick(0.05f, 0.0f); }), "") << on;
        EXPECT_NEAR(p->m_fDriftIntensity, on ? 0.5f - 0.5f * 0.4f : 0.5f, 1e-6f) << on;
    }
}

// A checkpoint whose characters do not follow their tracks (track mode 1)
// holds the player's update after its timers and pose overlay: no stick is
// read, the pose blend clock stands and the body is not posed.  Track mode
// 0 runs the whole update.
TEST_F(PlayerWorld, ACheckpointOffTheTracksHoldsTheUpdateAfterTheTimers)
{
    for (const int32_t mode : {1, 0})
    {
        Ref<Player> p = Rider();
        p->m_hCheckpoint = rt::New<CheckpointRecord>();
        p->m_hCheckpoint->trackMode = mode;
        p->m_hRootNode->m_hTransformState = rt::New<TransformState>();
        p->m_hBodyNode = NewNode("Body", p->m_hPivotNode);
        p->m_vTimers = Z::Vector2(1.0f, 0.5f);
        p->m_fPoseBlendTime = 0.0f;
        p->SetStickMapping(0, 0, 0.0f);
        GameInput::SetOverrideAxes(true, 0.75f, 0.0f);
        ASSERT_EQ(gametest::Thrown([&] { p->Tick(0.05f, 0.0f); }), "") << mode;
        EXPECT_FLOAT_EQ(p->m_vTimers.x, 0.95f) << mode;
        EXPECT_FLOAT_EQ(p->m_vTimers.y, 0.45f) << mode;
        EXPECT_FLOAT_EQ(p->GetStick().x, mode == 0 ? 0.75f : 0.0f) << mode;
        EXPECT_FLOAT_EQ(p->m_fPoseBlendTime, mode == 0 ? 0.05f : 0.0f) << mode;
    }
}

TEST_F(PlayerWorld, ALowSessionValueRaisesTheRigFadeOnceAndItsReturnClearsIt)
{
    Ref<Player> p = Rider();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("RigPart"));
    Ref<Z::Renderer> r = go->AddComponent<Z::MeshRenderer>();
    Ref<RendererPropertyBlock> block = rt::New<RendererPropertyBlock>(r);
    p->m_hRigBlocks->Add(block);
    const int32_t id = ShaderPropertyIds::Get(12);
    p->UpdateSlowGlow(0.25f);
    EXPECT_TRUE(p->m_bSlowGlow);
    EXPECT_FLOAT_EQ(block->m_hBlock->GetFloat(id), 0.75f);
    p->m_fDriftIntensity = 0.9f;
    p->UpdateSlowGlow(0.25f);
    EXPECT_FLOAT_EQ(block->m_hBlock->GetFloat(id), 0.9f);
    p->UpdateSlowGlow(1.0f);
    EXPECT_FALSE(p->m_bSlowGlow);
    EXPECT_EQ(block->m_hBlock->GetFloat(id), 0.0f);
}

TEST_F(PlayerWorld, TheShakeIsHalvedInTheBoardModesAndNeedsTheLoopsToBeHeard)
{
    Ref<Player> p = Rider();
    p->m_fLoopC = 1.0f;
    p->m_fLateralVelocity = -10.0f;
    for (float noise : {0.0f, 0.5f, 1.0f, Z::Mathf::PerlinNoise(3.7f * 8.0f, 0.0f)})
    {
        p->SetSwordSurfMode(true);
        const Z::Vector3 s = p->InputShake(true, noise);
        EXPECT_GE(s.x, 0.04f) << noise;
        EXPECT_LE(s.x, 0.08f) << noise;
        EXPECT_FLOAT_EQ(s.y, 0.2f);
        EXPECT_EQ(s.z, 0.0f);
        p->SetSwordSurfMode(false);
        EXPECT_FLOAT_EQ(p->InputShake(true, noise).x, noise * 0.08f + 0.08f);
    }
    p->m_fLoopC = 0.01f;
    EXPECT_EQ(p->InputShake(true, 1.0f).x, 0.0f);
}

TEST_F(PlayerWorld, RideModeSettersSelectTheirModeOrBikeAndTheCarPivotIsMadeOnce)
{
    Ref<Player> p = Rider();
    p->SetSportCarMode(true);
    Ref<SceneNode> pivot = p->m_hCarPivot;
    ASSERT_TRUE(pivot);
    p->SetSportCarMode(true);
    EXPECT_EQ(p->m_hCarPivot.Get(), pivot.Get());
    EXPECT_EQ(p->m_hWheelPivot->m_hTransform->get_childCount(), 1);
    EXPECT_EQ(p->m_hWheelPivotInner->m_hTransform->get_parent().Get(), pivot->m_hTransform.Get());
    EXPECT_FLOAT_EQ(pivot->m_hTransform->get_localPosition().z, 2.596f);
    EXPECT_FLOAT_EQ(p->m_hWheelPivotInner->m_hTransform->get_localPosition().z, -1.419f);
    EXPECT_EQ(p->m_fRadius, 1.17f);
    EXPECT_EQ(p->GetSteerPivot().Get(), pivot.Get());
    p->SetSportCarMode(false);
    p->SetSportCarMode(false);
    EXPECT_FALSE(p->m_hCarPivot);
    EXPECT_EQ(p->m_hWheelPivotInner->m_hTransform->get_parent().Get(), p->m_hWheelPivot->m_hTransform.Get());
    EXPECT_FLOAT_EQ(p->m_hWheelPivotInner->m_hTransform->get_localPosition().z, -0.68f);
    EXPECT_EQ(p->m_fRadius, 0.42f);
    EXPECT_EQ(p->m_fEdgeZone, 2.5f);

    struct Case
    {
        void (Player::*set)(bool);
        int32_t mode;
    } cases[] = {{&Player::SetLongboardMode, 3}, {&Player::SetSwordSurfMode, 4}, {&Player::SetHeartTunnelMode, 5},
                 {&Player::SetRideTheDeerMode, 6}, {&Player::SetDragonMode, 7}};
    for (const Case& c : cases)
    {
        (p.Get()->*c.set)(true);
        EXPECT_EQ(p->m_eRideMode, c.mode);
        p->SetRideModeCode(1);
        (p.Get()->*c.set)(false);
        EXPECT_EQ(p->m_eRideMode, 0) << c.mode;
    }
}

TEST_F(PlayerWorld, TimersChargeAndTrackingAnswerTheirRules)
{
    Ref<Player> p = Rider();
    p->ExtendHitTimer(2.0f);
    p->ExtendHitTimer(0.5f);
    EXPECT_EQ(p->m_vTimers.x, 2.0f);
    EXPECT_TRUE(p->IsHitTimerRunning());
    EXPECT_FALSE(p->IsFreeMoveTimerRunning());
    p->m_iCharge = Player::kFullCharge;
    EXPECT_EQ(p->GetChargeUsed().x, 0.0f);
    EXPECT_EQ(p->GetChargeUsed().y, 0.03125f);
    p->m_iCharge = 8;
    EXPECT_EQ(p->GetChargeUsed().x, 0.75f);

    struct Case
    {
        int32_t phase;
        float moved;
        bool expected;
    } cases[] = {{0, 10.0f, false}, {1, 10.0f, false}, {2, 3.9f, false}, {3, 4.0f, true}, {5, 0.0f, true}};
    for (const Case& c : cases)
    {
        m_hSession->m_iPhase = c.phase;
        p->m_fDistanceMoved = c.moved;
        EXPECT_EQ(p->IsTrackableInPhase(1), c.expected) << c.phase;
        EXPECT_TRUE(p->IsTrackableInPhase(0));
    }
    p->m_bFinished = true;
    EXPECT_FALSE(p->IsTrackableInPhase(1));

    Ref<SceneNode> n = NewNode("Target", nullptr);
    p->AddProbePoint(n->m_hTransform, 0, 1, 0);
    p->AddProbePoint(n->m_hTransform, 0, 2, 0);
    p->RemoveProbePoints(3);
    EXPECT_EQ(p->m_hProbePoints->get_Count(), 0);
}

// The small accessors other parts reach the player through: the movement
// bonus (snapped, or stepped at its rate of 6), the drift ratio against the
// actor tunables' largest drift angle, the probe points with the tracking
// offset, the guns' colour, an added renderer entry and the first entry's
// block, and the finish and node queries.
TEST_F(PlayerWorld, TheSmallAccessorsAnswerAndSetTheirFields)
{
    Ref<Player> p = Rider();
    p->SetMoveBonus(true, 0.0f, 2.0f, 0.5f);
    EXPECT_EQ(p->m_hSpeedBonus.value, 2.0f);
    EXPECT_EQ(p->m_hLerpBonus.value, 0.5f);
    p->SetMoveBonus(false, 0.1f, 0.0f, 1.5f);
    EXPECT_FLOAT_EQ(p->m_hSpeedBonus.value, 2.0f * 0.4f);
    EXPECT_FLOAT_EQ(p->m_hLerpBonus.value, 0.5f + 0.6f);
    EXPECT_EQ(p->m_hSpeedBonus.target, 0.0f);

    Services::m_hTunables->m_hActorTunables->m_fSportCarCurveDriftAdditiveAngle = 45.0f;
    p->m_fDriftAngle = -9.0f;
    EXPECT_FLOAT_EQ(p->GetDriftRatio(), -0.2f);
    Services::m_hTunables->m_hActorTunables->m_fSportCarCurveDriftAdditiveAngle = 0.0f;
    EXPECT_EQ(p->GetDriftRatio(), 0.0f);

    p->AddProbePoint(p->m_hRootNode->m_hTransform, 0, 1, 0);
    p->m_vTrackingOffset = Z::Vector3(1.0f, 2.0f, 3.0f);
    Z::Vector3 offset;
    EXPECT_EQ(p->GetProbePoints(&offset).Get(), p->m_hProbePoints.Get());
    EXPECT_EQ(offset, Z::Vector3(1.0f, 2.0f, 3.0f));

    for (int32_t i = 0; i < 2; ++i)
        (*p->m_hGuns)[i] = rt::New<PlayerGun>(), (*p->m_hGuns)[i]->m_hBlock = rt::New<RendererPropertyBlock>();
    const Z::Color colour(0.25f, 0.5f, 0.75f, 1.0f);
    p->SetGunColour(colour);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ((*p->m_hGuns)[i]->m_hBlock->GetColor(ShaderPropertyIds::Get(5)), colour) << i;

    EXPECT_EQ(p->GetFirstEntryBlock().Get(), nullptr) << "no entries";
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Added"));
    Ref<Z::Renderer> r = go->AddComponent<Z::MeshRenderer>();
    p->AddRendererEntry(r);
    ASSERT_EQ(p->m_hRendererEntries->get_Count(), 1);
    Ref<PlayerRendererEntry> e = p->m_hRendererEntries->get_Item(0);
    EXPECT_TRUE(e->m_bAdded);
    EXPECT_FALSE(e->m_bOwnBlock);
    EXPECT_EQ(e->m_hRenderer.Get(), r.Get());
    ASSERT_NE(e->m_hBlock.Get(), nullptr);
    EXPECT_TRUE(e->m_hBlock->ContainsRenderer(r));
    EXPECT_EQ(p->GetFirstEntryBlock().Get(), e->m_hBlock.Get());

    EXPECT_FALSE(p->IsDissolveStarted());
    p->m_bDissolveStarted = true;
    EXPECT_TRUE(p->IsDissolveStarted());
    p->m_fFlightSpeedFactor = 0.25f;
    EXPECT_EQ(p->GetFlightSpeedFactor(), 0.25f);
    EXPECT_EQ(p->GetFxSpaceTransform().Get(), nullptr);
    p->m_hFxSpace = NewNode("FxSpace", p->m_hRootNode);
    p->m_hNamedNodeA = NewNode("NamedA", p->m_hRootNode);
    EXPECT_EQ(p->GetFxSpaceTransform().Get(), p->m_hFxSpace->m_hTransform.Get());
    EXPECT_EQ(p->GetNamedNodeATransform().Get(), p->m_hNamedNodeA->m_hTransform.Get());

    // One ride-mode query per code.
    for (int32_t mode = 0; mode < 8; ++mode)
    {
        p->m_eRideMode = mode;
        const bool answers[8] = {p->IsRideMode0(), p->IsRideMode1(), p->IsRideMode2(), p->IsRideMode3(),
                                 p->IsRideMode4(), p->IsRideMode5(), p->IsRideMode6(), p->IsRideMode7()};
        for (int32_t code = 0; code < 8; ++code)
            EXPECT_EQ(answers[code], code == mode) << mode << " " << code;
    }
}

// A straight track whose colour curve holds the bounds (lateral -3..3,
// height 0..4).
Ref<LevelTrack> BoundedTrack(float length)
{
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    t->m_fLength = length;
    auto line = [&](Z::AnimationCurve* c, float a, float b) {
        const float slope = (b - a) / length;
        c->AddKey(Z::Keyframe(0.0f, a, slope, slope));
        c->AddKey(Z::Keyframe(length, b, slope, slope));
    };
    for (Z::AnimationCurve* c : {t->m_hPositionCurve->m_hX.Get(), t->m_hPositionCurve->m_hY.Get()})
        line(c, 0.0f, 0.0f);
    line(t->m_hPositionCurve->m_hZ.Get(), 0.0f, length);
    const float bounds[4] = {-3.0f, 3.0f, 0.0f, 4.0f};
    Z::AnimationCurve* colour[4] = {t->m_hColorCurve->m_hR.Get(), t->m_hColorCurve->m_hG.Get(), t->m_hColorCurve->m_hB.Get(),
                                    t->m_hColorCurve->m_hA.Get()};
    for (int32_t i = 0; i < 4; ++i)
        line(colour[i], bounds[i], bounds[i]);
    const Z::Vector3 axes[5] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    CurveXYZ* frame[5] = {t->m_hForwardCurve.Get(), t->m_hRightCurve.Get(), t->m_hUpCurve.Get(), t->m_hLeftEdgeUpCurve.Get(),
                          t->m_hRightEdgeUpCurve.Get()};
    for (int32_t i = 0; i < 5; ++i)
    {
        line(frame[i]->m_hX.Get(), axes[i].x, axes[i].x);
        line(frame[i]->m_hY.Get(), axes[i].y, axes[i].y);
        line(frame[i]->m_hZ.Get(), axes[i].z, axes[i].z);
    }
    line(t->m_hWidthCurve.Get(), 6.0f, 6.0f);
    t->Rebuild(true);
    return t;
}

TEST_F(PlayerWorld, OpenBoundsEaseOutAndOnceClosedSnapBackInOneStep)
{
    Ref<Player> p = Rider();
    p->m_hTrack = BoundedTrack(10.0f);
    p->m_hCheckpoint = rt::New<CheckpointRecord>();
    p->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
    m_hSession->m_bSuspended = true;  // easing and narrowing only
    GameSessionState::SetUnscaledDeltaTime(0.05f);
    p->SetBoundsOpen(true);
    p->OnTrackTime(0.5f, 0.0f);
    // One step at rate 0.4 towards -1000.
    EXPECT_FLOAT_EQ(p->m_vBounds.x, -3.0f + (-1000.0f + 3.0f) * 0.4f);
    EXPECT_FLOAT_EQ(p->m_vBounds.y, 3.0f + (1000.0f - 3.0f) * 0.4f);
    for (int32_t i = 0; i < 30; ++i)
        p->OnTrackTime(0.5f, 0.0f);
    EXPECT_NEAR(p->m_vBounds.x, -1000.0f, 1e-2f);
    p->SetBoundsOpen(false);
    p->OnTrackTime(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.x, -3.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.y, 3.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.w, 4.0f);
    // Closed bounds near the track's ease at the rate.
    p->m_vBounds = Z::Vector4(-2.0f, 3.0f, 0.0f, 4.0f);
    p->OnTrackTime(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.x, -2.0f - 0.4f);
}

// On a segment the level's segment table bounds the rider (kind 2: its own
// sides at the easing rate) or opens every side at once (kind 1); another
// segment's entry, or no runner, leaves the track's bounds.
TEST_F(PlayerWorld, OnASegmentTheLevelsSegmentTableBoundsOrOpensTheTarget)
{
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
    runner->m_hSegmentTable = rt::New<DetourObstacleRegistry>();
    Ref<LateralLimits> limits = rt::New<LateralLimits>();
    limits->range = Z::Vector2(-1.0f, 1.5f);
    runner->m_hSegmentTable->GetOrCreateBands(2);
    runner->m_hSegmentTable->GetLimits(2)->CopyFrom(limits);
    m_hSession->m_bSuspended = true;
    GameSessionState::SetUnscaledDeltaTime(0.05f);
    struct Case
    {
        const char* what;
        bool runner;
        bool onSegment;
        int32_t segment;
        int32_t kind;
        Z::Vector4 bounds;
    } cases[] = {
        {"kind 2", true, true, 2, 2, {-3.0f + 2.0f * 0.4f, 3.0f - 1.5f * 0.4f, 0.0f, 4.0f}},
        {"kind 1", true, true, 2, 1, {-1000.0f, 1000.0f, -1000.0f, 1000.0f}},
        {"kind 0", true, true, 2, 0, {-3.0f, 3.0f, 0.0f, 4.0f}},
        {"other segment", true, true, 5, 2, {-3.0f, 3.0f, 0.0f, 4.0f}},
        {"not on a segment", true, false, 2, 2, {-3.0f, 3.0f, 0.0f, 4.0f}},
        {"no runner", false, true, 2, 2, {-3.0f, 3.0f, 0.0f, 4.0f}},
    };
    for (const Case& c : cases)
    {
        m_hSession->m_hRunner = c.runner ? runner : nullptr;
        runner->m_hSegmentTable->GetLimits(2)->active = c.kind;
        Ref<Player> p = Rider();
        p->m_hTrack = BoundedTrack(10.0f);
        p->m_hCheckpoint = rt::New<CheckpointRecord>();
        p->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
        p->m_bOnSegment = c.onSegment;
        p->m_iSegmentId = c.segment;
        p->OnTrackTime(0.5f, 0.0f);
        EXPECT_NEAR(p->m_vBounds.x, c.bounds.x, 1e-4f) << c.what;
        EXPECT_NEAR(p->m_vBounds.y, c.bounds.y, 1e-4f) << c.what;
        EXPECT_NEAR(p->m_vBounds.z, c.bounds.z, 1e-4f) << c.what;
        EXPECT_NEAR(p->m_vBounds.w, c.bounds.w, 1e-4f) << c.what;
    }
    m_hSession->m_hRunner = nullptr;
}

// The runner may move an airborne rider onto a route only while no blocker
// of its segment's entry, up to the first end marker, covers its lateral
// offset, and the route's own segment is not under it.
TEST_F(PlayerWorld, ARiderMayEnterASegmentOnlyPastItsBlockersAndWithTheRoutesSegmentNotUnderIt)
{
    Ref<DetourObstacleRegistry> table = rt::New<DetourObstacleRegistry>();
    auto band = [](float centre, float width, bool end) {
        Ref<LateralBand> b = rt::New<LateralBand>();
        b->Set(centre, width, end);
        return b;
    };
    Ref<LateralBandList> bands = table->GetOrCreateBands(1);
    bands->Add(band(2.0f, 1.0f, false));
    bands->Add(band(0.0f, 0.0f, true));
    bands->Add(band(-2.0f, 1.0f, false));
    struct Case
    {
        const char* what;
        bool onSegment;
        int32_t segment;
        float lateral;
        float suspend;
        bool routeUnder;
        bool allowed;
    } cases[] = {
        {"clear", true, 1, 0.0f, -1.0f, false, true},
        {"on the first blocker's edge", true, 1, 1.5f, -1.0f, false, false},
        {"behind the end marker", true, 1, -2.0f, -1.0f, false, true},
        {"no blockers for the segment", true, 4, 0.0f, -1.0f, false, false},
        {"on the ground", false, 1, 0.0f, -1.0f, false, false},
        {"zones suspended", true, 1, 0.0f, 1.0f, false, false},
        {"the route's segment under it", true, 1, 0.0f, -1.0f, true, false},
    };
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        p->m_hTrack = BoundedTrack(10.0f);
        if (c.routeUnder)
        {
            Ref<TrackDetour> d = rt::New<TrackDetour>();
            d->m_iPlatformIndex = -1;
            d->m_fStart = 0.0f;
            d->m_fEnd = 1.0f;
            p->m_hTrack->GetDetourGroup(1)->Add(d);
        }
        p->m_bOnSegment = c.onSegment;
        p->m_iSegmentId = c.segment;
        p->m_fLateralOffset = c.lateral;
        p->m_fZoneSuspendTime = c.suspend;
        EXPECT_EQ(p->CanEnterSegment(table, -1, 0.5f), c.allowed) << c.what;
    }
}

// Inside a wrap zone the rider may steer past the corridor's sides, at
// once, while its heights keep the track's; leaving the zone gives the
// track's sides back in one step, and a lateral write clamps to them again.
TEST_F(PlayerWorld, AWrapZoneOpensOnlyTheLateralBoundsAtOnceAndLeavingItClosesThem)
{
    Ref<Player> p = Rider();
    p->m_hTrack = BoundedTrack(10.0f);
    p->m_hCheckpoint = rt::New<CheckpointRecord>();
    p->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
    m_hSession->m_bSuspended = true;
    GameSessionState::SetUnscaledDeltaTime(0.05f);
    p->SetWrapZoneActive(true);
    p->OnTrackTime(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.x, -1000.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.y, 1000.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.z, 0.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.w, 4.0f);
    p->SetTargetLateralOffset(3.5f, true);
    EXPECT_FLOAT_EQ(p->GetLateralOffset(false), 3.5f) << "past the corridor's right side";
    p->SetWrapZoneActive(false);
    p->OnTrackTime(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.x, -3.0f);
    EXPECT_FLOAT_EQ(p->m_vBounds.y, 3.0f);
    p->SetTargetLateralOffset(3.5f, true);
    EXPECT_FLOAT_EQ(p->GetLateralOffset(false), 3.0f - p->m_fRadius);
}

TEST_F(PlayerWorld, SwervingNeedsACorridorWiderThanTwoRadiiAndNoTimedSection)
{
    struct Case
    {
        float min, max, lateral;
        bool timed;
        bool swerving;
        float side;
    } cases[] = {
        {-3.0f, 3.0f, -2.9f, false, true, -3.0f + 0.42f + 2.9f},
        {-3.0f, 3.0f, 2.8f, false, true, 3.0f - 0.42f - 2.8f},
        {-3.0f, 3.0f, 0.0f, false, false, 0.0f},
        {-0.42f, 0.42f, 0.3f, false, false, 0.0f},  // exactly twice the radius
        {-0.4f, 0.4f, -0.39f, false, false, 0.0f},
        {-3.0f, 3.0f, -2.9f, true, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        p->SetBoundsOpen(true);
        p->m_hTrack = nullptr;
        // At rate 0 the bounds stay where the case puts them; the free
        // movement timer keeps the probes off.
        GameSessionState::SetUnscaledDeltaTime(0.0f);
        p->m_vBounds = Z::Vector4(c.min, c.max, 0.0f, 4.0f);
        p->m_fLateralOffset = c.lateral;
        p->ExtendFreeMoveTimer(1.0f);
        m_hSession->m_bTimed = c.timed;
        p->OnTrackTime(0.0f, 0.0f);
        EXPECT_EQ(p->m_bSwerving, c.swerving) << c.min << " " << c.lateral;
        if (c.swerving)
        {
            EXPECT_FLOAT_EQ(p->m_fSwerveSide, c.side);
        }
    }
    m_hSession->m_bTimed = false;
}

TEST_F(PlayerWorld, TheLookAheadExaminesPointFourRecordsPerUnitOfSpeedUpToThirtyOne)
{
    struct Case
    {
        float speed;
        int32_t count;
    } cases[] = {{0.0f, 0}, {2.49f, 0}, {2.5f, 1}, {10.0f, 4}, {77.4f, 30}, {77.5f, 31}, {500.0f, 31}};
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        p->m_hTrack = BoundedTrack(10.0f);
        p->m_fSpeed = c.speed;
        int32_t count = -1;
        EXPECT_EQ(gametest::Thrown([&] { count = p->LookAhead(0.1f, 0.0f, Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f)); }), "") << c.speed;
        EXPECT_EQ(count, c.count) << c.speed;
        EXPECT_FALSE(p->IsPushing());
    }
}

// The gap the look-ahead steers into: the first record holding a hit
// whose left edge lies inside the body's right side or whose right edge
// inside its left side (body at 0, radius 0.5), less than 2 units away;
// one 2 or more away, or without a hit, is passed over.
TEST(PlayerGaps, AGapWhoseNearEdgeLies2OrMoreUnitsAwayIsIgnored)
{
    struct Record
    {
        int32_t blocked;
        float left, right;
    };
    struct Case
    {
        const char* name;
        std::vector<Record> records;
        int32_t found;
    } cases[] = {
        {"left edge 0.3 away", {{1, 0.3f, 10.0f}}, 0},
        {"left edge 1.99 away", {{1, 1.99f, 10.0f}}, 0},
        {"left edge 2 away", {{1, 2.0f, 10.0f}}, -1},
        {"left edge 2.5 away", {{1, 2.5f, 10.0f}}, -1},
        {"right edge 0.2 away", {{2, -10.0f, -0.2f}}, 0},
        {"right edge 1.99 away", {{2, -10.0f, -1.99f}}, 0},
        {"right edge 2 away", {{2, -10.0f, -2.0f}}, -1},
        {"edges clear of the body", {{3, -0.6f, 0.6f}}, -1},
        {"near edge without a hit", {{0, 0.3f, 10.0f}}, -1},
        {"a far gap then a near one", {{1, 2.0f, 10.0f}, {0, 0.3f, 10.0f}, {2, -10.0f, -1.0f}}, 2},
        {"no records", {}, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<LateralProbe::TrackProbeSample> records(c.records.size() + 1);
        for (size_t i = 0; i < c.records.size(); ++i)
        {
            records[i].limits.blocked = c.records[i].blocked;
            records[i].limits.min = c.records[i].left;
            records[i].limits.max = c.records[i].right;
        }
        // A near record past the count is never read.
        records.back().limits.blocked = 1;
        records.back().limits.min = 0.1f;
        records.back().limits.max = 10.0f;
        EXPECT_EQ(Player::FirstNearGap(records.data(), static_cast<int32_t>(c.records.size()), 0.0f, 0.5f), c.found) << c.name;
    }
}

TEST_F(PlayerWorld, AProbingFrameAllocatesNothingAndLeavesNoColliderReferenced)
{
    Ref<Player> p = Rider();
    p->m_hTrack = BoundedTrack(10.0f);
    p->m_hCheckpoint = rt::New<CheckpointRecord>();
    p->m_vBounds = Z::Vector4(-3.0f, 3.0f, 0.0f, 4.0f);
    p->m_fSpeed = 80.0f;
    p->m_vTrackPosition = Z::Vector3(0.0f, 0.0f, 1.0f);
    LateralProbe::TrackProbeSample at;
    at.position = Z::Vector3(0.0f, 0.0f, 5.0f);
    at.side = Z::Vector3(1.0f, 0.0f, 0.0f);
    GameSessionState::SetUnscaledDeltaTime(0.016f);
    // The first frame resolves the layer mask and warms the queries.
    p->OnTrackTime(0.1f, 0.0f);
    p->IsObstacleAt(at, 0.0f);
    const size_t before = zeruz_test::CollectorAllocatedBytes();
    for (int32_t i = 0; i < 10; ++i)
    {
        p->OnTrackTime(0.1f + 0.01f * i, 0.0f);
        p->IsObstacleAt(at, 0.5f);
    }
    EXPECT_EQ(zeruz_test::CollectorAllocatedBytes(), before);
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_FALSE((*p->m_hProbeResultsB)[i]) << i;
    EXPECT_EQ(p->m_hProbeList->get_Count(), 0);
}

TEST_F(PlayerWorld, TheDodgePredictionComparesWithThePassLimitOfItsDirection)
{
    Ref<Player> p = Rider();
    EXPECT_FALSE(p->QueryFlag(1.0f));
    p->m_fLateralOffset = 0.0f;
    p->m_hDodgeGap.m_fPassHigh = 1.0f;
    p->m_hDodgeGap.m_fPassLow = -1.0f;
    p->StartLateralBlend(2.0f, 1.0f);
    p->m_fTargetLateralOffset = 2.0f;
    // a = 0 + 2 / horizon * 1.
    EXPECT_FALSE(p->QueryFlag(1.0f));
    EXPECT_TRUE(p->QueryFlag(4.0f));
    p->StartLateralBlend(-2.0f, 1.0f);
    p->m_fTargetLateralOffset = -2.0f;
    EXPECT_FALSE(p->QueryFlag(1.0f));
    EXPECT_TRUE(p->QueryFlag(4.0f));
}

TEST_F(PlayerWorld, TheDodgeBlendArmsTheCharactersPushFromTheCurrentOffset)
{
    Ref<Player> p = Rider();
    p->m_fLateralOffset = 0.5f;
    p->StartLateralBlend(2.0f, 0.45f);
    EXPECT_TRUE(p->IsPushing());
    EXPECT_EQ(p->m_fPushFrom, 0.5f);
    EXPECT_EQ(p->m_fPushValue, 0.5f);
    EXPECT_EQ(p->m_fPushTo, 2.0f);
    EXPECT_EQ(p->m_fPushTime, 0.0f);
    EXPECT_EQ(p->m_fPushDuration, 0.45f);
    // A timed shift takes over from it.
    p->StartLateralShift(nullptr, 1.0f, 1.0f);
    EXPECT_FALSE(p->IsPushing());
}
// The ring's hum quiets by the level of the effect on the session's
// player's rig, as the input's session answers it: none without a player
// or a rig, else the rig effect's blend as its fade runs.
TEST_F(PlayerWorld, TheInputsRigEffectLevelIsTheBlendOfThePlayersRigEffect)
{
    InputSession::Set(nullptr);
    InputSession* s = InputSession::Get();
    EXPECT_EQ(s->GetRigEffectLevel(), 0.0f);
    Ref<Player> p = Rider();
    m_hSession->SetPlayerRaw(p);
    EXPECT_EQ(s->GetRigEffectLevel(), 0.0f);
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Rig"));
    p->m_hRig = go->AddComponent<CharacterRig>();
    Ref<CharacterFx> fx = go->AddComponent<CharacterFx>();
    p->m_hRig->m_hFx = fx;
    for (float blend : {0.75f, 0.25f, 0.0f})
    {
        fx->m_fBlend = blend;
        EXPECT_EQ(s->GetRigEffectLevel(), blend);
    }
    m_hSession->SetPlayerRaw(nullptr);
    EXPECT_EQ(s->GetRigEffectLevel(), 0.0f);
    Z::Object::DestroyImmediate(go.Get());
    InputSession::Set(nullptr);
}

// The rider in a running level: the session's runner rides slot 0 and its
// game camera looks down +z from the origin; the rider's model has its
// anchor, which the session projects, and its body node.
class PlayerOnScreen : public PlayerWorld
{
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        m_Screen = gametest::InstallFixedScreen();
        Ref<Z::GameObject> view = rt::New<Z::GameObject>(Str(GameCamera::kCameraObjectName));
        m_Camera = view->AddComponent<Z::Camera>();
        m_Camera->set_farClipPlane(100.0f);
        runner = rt::New<Z::GameObject>(Str("Runner"))->AddComponent<LevelRunner>();
        runner->m_hCamera = rt::New<GameCamera>(runner, view);
        runner->m_iPlayerMask = 1;
        m_hSession->m_hRunner = runner;
        rider = Rider();
        rider->m_hBodyNode = NewNode("Body", rider->m_hPivotNode);
        Ref<Z::GameObject> model = rt::New<Z::GameObject>(Str("Model"));
        rider->m_hModel = model->AddComponent<CharacterModel>();
        rider->m_hModel->m_hAnchor = rt::New<Z::GameObject>(Str("Anchor"))->get_transform();
        m_hSession->SetPlayerRaw(rider);
    }
    void TearDown() override
    {
        m_hSession->m_hRunner = nullptr;
        rider = nullptr, runner = nullptr, m_Camera = nullptr;
        gametest::RestoreScreen(m_Screen);
        PlayerWorld::TearDown();
    }
    // The anchor and the rider's root where the camera sees the viewport
    // point (x, y) at that depth (behind it for a negative one).
    void PlaceAt(float x, float y, float depth)
    {
        const Z::Vector3 p = m_Camera->ViewportToWorldPoint(Z::Vector3(x, y, std::fabs(depth)), Z::Camera::Mono);
        const Z::Vector3 at(p.x, p.y, depth < 0.0f ? -p.z : p.z);
        rider->m_hModel->m_hAnchor->set_position(at);
        rider->m_hRootNode->m_hTransform->set_position(at);
    }
    void* m_Screen = nullptr;
    Ref<Z::Camera> m_Camera;
    Ref<LevelRunner> runner;
    Ref<Player> rider;
};

// The session sees the rider on screen only while its runner rides slot 0,
// the rider is active and its model's anchor projects into the camera's
// viewport in front of it; the viewport point's depth is the distance
// along the view, zero while the runner does not ride the slot.
TEST_F(PlayerOnScreen, TheSessionSeesTheRiderOnlyWhileItsAnchorIsInTheCamerasView)
{
    struct Case
    {
        const char* what;
        int32_t mask;
        bool active;
        float x, y, depth;
        bool onScreen;
    };
    const Case cases[] = {
        {"in the middle", 1, true, 0.5f, 0.5f, 10.0f, true},
        {"by the bottom left corner", 1, true, 0.02f, 0.02f, 30.0f, true},
        {"past the right edge", 1, true, 1.1f, 0.5f, 10.0f, false},
        {"below the view", 1, true, 0.5f, -0.2f, 10.0f, false},
        {"behind the camera", 1, true, 0.5f, 0.5f, -10.0f, false},
        {"a slot the runner does not ride", 2, true, 0.5f, 0.5f, 10.0f, false},
        {"inactive", 1, false, 0.5f, 0.5f, 10.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        runner->m_iPlayerMask = c.mask;
        rider->m_bActive = c.active;
        PlaceAt(c.x, c.y, c.depth);
        EXPECT_EQ(m_hSession->IsCharacterOnScreen(0), c.onScreen);
        EXPECT_FALSE(m_hSession->IsCharacterOnScreen(1)) << "no extra rider";
        EXPECT_EQ(rider->IsFirstOnScreen(), c.onScreen);
        const Z::Vector3 v = m_hSession->GetCharacterViewportPoint(0);
        if (c.mask & 1)
            EXPECT_NEAR(v.z, c.depth, 1e-3f);
        else
            EXPECT_TRUE(v == Z::Vector3(0.0f, 0.0f, 0.0f));
    }
    m_hSession->m_hRunner = nullptr;
    EXPECT_FALSE(m_hSession->IsCharacterOnScreen(0)) << "no level";
}

// A landing the session sees shakes its camera by the jump: strength
// Clamp01(length / 0.8) less the farther past 10 units it lands
// (1 - Clamp01((depth - 10) / 30)), for Clamp(length / 2, 0.2, 0.5) s;
// one it does not see (off the view, or a rider on no runner slot)
// shakes nothing, nor does a quiet landing.
TEST_F(PlayerOnScreen, ASeenLandingShakesTheCameraByTheJumpsLengthAndDepth)
{
    struct Case
    {
        const char* what;
        float length, depth, x;
        bool quiet;
        int shakes;
        float strength, duration;
    };
    const Case cases[] = {
        {"a short jump close by", 0.4f, 10.0f, 0.5f, true, 0, 0.0f, 0.0f},
        {"a short jump close by, not quiet", 0.4f, 10.0f, 0.5f, false, 1, 0.5f, 0.2f},
        {"a long jump 25 units off", 1.2f, 25.0f, 0.5f, false, 1, 0.5f, 0.5f},
        {"a jump 45 units off", 0.8f, 45.0f, 0.5f, false, 1, 0.0f, 0.4f},
        {"a jump off the view", 0.8f, 10.0f, 1.5f, false, 0, 0.0f, 0.0f},
    };
    rider->m_hSoundGroups = rt::New<List<Ref<SoundGroup>>>();
    for (int32_t i = 0; i < 9; ++i)
        rider->m_hSoundGroups->Add(rt::New<SoundGroup>());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_hSession->m_hCameraShakes->Clear();
        PlaceAt(c.x, 0.5f, c.depth);
        rider->m_bActive = true;
        rider->m_bQuietLanding = c.quiet;
        rider->m_fSegmentDuration = c.length;
        rider->EndSegment();
        ASSERT_EQ(m_hSession->GetCameraShakeCount(), c.shakes);
        if (c.shakes == 0)
            continue;
        Ref<CameraShake> shake = m_hSession->m_hCameraShakes->m_hItems->get_Item(0);
        EXPECT_FALSE(shake->reverse);
        EXPECT_NEAR(shake->amplitude, c.strength, 1e-4f);
        EXPECT_NEAR(shake->duration, c.duration, 1e-4f);
    }
}

// A landing reports the jump's airtime to the session when the
// presentation record's switch is on: past the long threshold as a long
// report, else past the short one as a short one; a shorter jump, the
// switch off or another character than the player report nothing.
TEST_F(PlayerOnScreen, ALandingReportsTheJumpsAirtimeByThePresentationRecordsThresholds)
{
    Ref<PresentationTunables> t = m_hTunablesObject->AddComponent<PresentationTunables>();
    t->m_fAirtimeShort = 0.5f, t->m_fAirtimeLong = 1.2f;
    rider->m_hPresentationTunables = t;
    rider->m_bActive = false;  // the report comes before what an active rider's landing does
    struct Case
    {
        const char* what;
        bool on;
        int32_t index;
        float elapsed;
        int reports;
        bool longJump;
    };
    const Case cases[] = {
        {"switched off", false, 0, 2.0f, 0, false},          {"short of the short threshold", true, 0, 0.5f, 0, false},
        {"past the short threshold", true, 0, 0.7f, 1, false}, {"at the long threshold", true, 0, 1.2f, 1, false},
        {"past the long threshold", true, 0, 1.3f, 1, true},   {"another character", true, 1, 2.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReportingSession::s_Reports.clear();
        t->m_bAirtimeReports = c.on;
        rider->m_iIndex = c.index;
        rider->m_fSegmentElapsed = c.elapsed;
        rider->EndSegment();
        ASSERT_EQ(ReportingSession::s_Reports.size(), size_t(c.reports));
        if (c.reports == 1)
        {
            EXPECT_EQ(ReportingSession::s_Reports[0].first, 1);
            EXPECT_EQ(ReportingSession::s_Reports[0].second, c.longJump);
        }
        EXPECT_EQ(rider->m_fSegmentElapsed, 0.0f);
    }
}

class PlayerGuns : public PlayerWorld
{
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        GameTunables* g = Services::m_hTunables.Get();
        m_Saved = {g->m_Motion4, g->m_Motion5, g->m_Motion9, g->m_Motion11, g->m_Motion8};
        m_SavedInt = g->m_MotionInt1;
        m_SavedRefill = g->m_MotionInt2;
        m_bSavedFlag = g->m_MotionFlag;
        g->m_Motion4 = 0.1f, g->m_Motion5 = 0.3f, g->m_Motion9 = 1.0f, g->m_Motion11 = 0.05f;
        g->m_MotionInt1 = 8;
        g->m_MotionFlag = false;
        Player::s_Rules = PlayerRules();
    }
    void TearDown() override
    {
        GameTunables* g = Services::m_hTunables.Get();
        g->m_Motion4 = m_Saved[0], g->m_Motion5 = m_Saved[1], g->m_Motion9 = m_Saved[2], g->m_Motion11 = m_Saved[3], g->m_Motion8 = m_Saved[4];
        g->m_MotionInt1 = m_SavedInt;
        g->m_MotionInt2 = m_SavedRefill;
        g->m_MotionFlag = m_bSavedFlag;
        Player::s_Rules = PlayerRules();
        PlayerWorld::TearDown();
    }
    Ref<Player> Armed()
    {
        Ref<Player> p = Rider();
        p->ResetGuns();
        for (int32_t i = 0; i < 2; ++i)
            (*p->m_hGuns)[i] = rt::New<PlayerGun>();
        for (int32_t i = 0; i < 16; ++i)
            p->m_hShots->Add(rt::New<PlayerShot>());
        return p;
    }
    std::vector<float> m_Saved;
    int32_t m_SavedInt = 0, m_SavedRefill = 0;
    bool m_bSavedFlag = false;
};

TEST_F(PlayerGuns, TheIntervalRunsFromLowToFullChargeAboveTheReserve)
{
    Ref<Player> p = Armed();
    struct Case
    {
        int32_t charge;
        float interval;
    } cases[] = {{32, 0.1f}, {24, 0.1f}, {12, 0.3f + 0.5f * (0.1f - 0.3f)}, {0, 0.3f}};
    for (const Case& c : cases)
    {
        p->m_iCharge = c.charge;
        EXPECT_FLOAT_EQ(p->ShotInterval(), c.interval) << c.charge;
    }
}

TEST_F(PlayerGuns, ShotsAlternateGunsWithTheBurstCountAndLaunchTheFirstFreeProjectile)
{
    Ref<Player> p = Armed();
    const int32_t expected[] = {0, 1, 0, 1, 0};
    const int32_t shakes = m_hSession->GetCameraShakeCount();
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(p->Shoot(), expected[i]) << i;
        EXPECT_EQ((*p->m_hGuns)[expected[i]]->m_fSinceFired, 0.0f);
    }
    // Each shot shakes the camera (no endless fire here).
    EXPECT_EQ(m_hSession->GetCameraShakeCount(), shakes + 5);
    EXPECT_EQ(p->m_iCharge, 27);
    int32_t active = 0;
    for (int32_t i = 0; i < p->m_hShots->get_Count(); ++i)
        active += p->m_hShots->get_Item(i)->m_bActive ? 1 : 0;
    EXPECT_EQ(active, 5);
    EXPECT_TRUE(p->m_hShots->get_Item(4)->m_bActive);
    EXPECT_FALSE(p->m_hShots->get_Item(5)->m_bActive);
}

TEST_F(PlayerGuns, EndlessFireRefundsTwoUnitsAtTwentyNineOrLess)
{
    Services::m_hTunables->m_MotionFlag = true;
    struct Case
    {
        int32_t before, after;
    } cases[] = {{30, 31}, {31, 30}, {32, 31}, {29, 30}};
    const int32_t shakes = m_hSession->GetCameraShakeCount();
    for (const Case& c : cases)
    {
        Ref<Player> p = Armed();
        p->m_iCharge = c.before;
        p->Shoot();
        EXPECT_EQ(p->m_iCharge, c.after) << c.before;
    }
    EXPECT_EQ(m_hSession->GetCameraShakeCount(), shakes) << "endless fire does not shake";
}

TEST_F(PlayerGuns, ABurstIsReportedFromSixteenShotsAndAsFullFromTwentyFour)
{
    Player::s_Rules.burstReports = true;
    struct Case
    {
        int32_t shots;
        int32_t reports;
        bool flag;
    } cases[] = {{15, 0, false}, {16, 1, false}, {20, 1, false}, {24, 1, true}};
    for (const Case& c : cases)
    {
        ReportingSession::s_Reports.clear();
        Ref<Player> p = Armed();
        p->m_bFiring = true;
        p->m_iBurstShots = c.shots;
        p->UpdateGuns(0.016f, true, false, false);
        EXPECT_FALSE(p->m_bFiring);
        ASSERT_EQ(static_cast<int32_t>(ReportingSession::s_Reports.size()), c.reports) << c.shots;
        if (c.reports)
        {
            EXPECT_EQ(ReportingSession::s_Reports[0].first, 4);
            EXPECT_EQ(ReportingSession::s_Reports[0].second, c.flag);
        }
    }
}

// The action held through an open window with the meter full only on the
// burst's first frame (each shot empties it and a tenth of a second of
// refill is three frames here): the burst goes on at the charge's
// interval until the charge of 32 is spent, then ends and is reported as
// a full burst, and the empty meter starts no second one.
TEST_F(PlayerGuns, AHeldActionFiresOneBurstFromAFullMeterUntilTheChargeIsSpent)
{
    Player::s_Rules.burstReports = true;
    ReportingSession::s_Reports.clear();
    // The empty guns cool down for a second and need the whole charge back.
    Services::m_hTunables->m_Motion8 = 1.0f;
    Services::m_hTunables->m_MotionInt2 = 32;
    Ref<Player> p = Armed();
    ASSERT_TRUE(p->m_bRigVisible);
    const float dt = 1.0f / 30.0f;
    p->UpdateGuns(dt, true, true, true);
    EXPECT_TRUE(p->m_bFiring);
    EXPECT_EQ(p->m_iBurstShots, 1);
    int32_t frames = 1, mostShots = 1;
    // At 0.1 s to 0.3 s a shot, 32 shots take well under 300 frames.
    for (; frames < 300 && p->m_bFiring; ++frames)
    {
        p->UpdateGuns(dt, true, false, true);
        mostShots = std::max(mostShots, p->m_iBurstShots);
    }
    EXPECT_FALSE(p->m_bFiring);
    EXPECT_EQ(mostShots, 32);
    EXPECT_EQ(p->m_iCharge, 0);
    // 31 gaps after the first shot, each of the interval (0.1 s at full
    // charge up to 0.3 s at none): 3 to 10 frames.
    EXPECT_GE(frames, 1 + 31 * 3);
    EXPECT_LE(frames, 2 + 31 * 10);
    ASSERT_EQ(ReportingSession::s_Reports.size(), 1u);
    EXPECT_EQ(ReportingSession::s_Reports[0].first, 4);
    EXPECT_TRUE(ReportingSession::s_Reports[0].second);
    for (int32_t i = 0; i < 60; ++i)
        p->UpdateGuns(dt, true, false, true);
    EXPECT_FALSE(p->m_bFiring);
    EXPECT_EQ(ReportingSession::s_Reports.size(), 1u);
}

TEST_F(PlayerGuns, ThePresentationRecordsSwitchesReplaceTheDefaults)
{
    Ref<PresentationTunables> t = m_hTunablesObject->AddComponent<PresentationTunables>();
    // A fresh record: everything off, as without one.
    for (bool withRecord : {false, true})
    {
        Ref<Player> p = Armed();
        p->m_hPresentationTunables = withRecord ? t : nullptr;
        const PlayerRules rules = p->GetRules();
        EXPECT_FALSE(rules.drift.enabled) << withRecord;
        EXPECT_FALSE(rules.burstReports) << withRecord;
        EXPECT_FALSE(rules.nearMiss) << withRecord;
    }
    t->m_bDriftScore = true, t->m_iDriftMinimumTicks = 4, t->m_iDriftFullTicks = 10;
    t->m_bBurstReports = true;
    t->m_bNearMissCheck = true, t->m_fNearMissInterval = 0.5f, t->m_fNearMissLength = 3.0f;
    Ref<Player> p = Armed();
    p->m_hPresentationTunables = t;
    const PlayerRules rules = p->GetRules();
    EXPECT_TRUE(rules.drift.enabled);
    EXPECT_EQ(rules.drift.minimumTicks, 4);
    EXPECT_EQ(rules.drift.fullTicks, 10);
    EXPECT_TRUE(rules.nearMiss);
    EXPECT_EQ(rules.nearMissInterval, 0.5f);
    EXPECT_EQ(rules.nearMissLength, 3.0f);
    // The record's burst switch reports while the defaults stay off.
    ASSERT_FALSE(Player::s_Rules.burstReports);
    p->m_bFiring = true;
    p->m_iBurstShots = 20;
    p->UpdateGuns(0.016f, true, false, false);
    ASSERT_EQ(ReportingSession::s_Reports.size(), 1u);
    EXPECT_EQ(ReportingSession::s_Reports[0].first, 4);
    EXPECT_FALSE(ReportingSession::s_Reports[0].second);
    // And a record switched off keeps the defaults' switch from reporting.
    Player::s_Rules.burstReports = true;
    t->m_bBurstReports = false;
    ReportingSession::s_Reports.clear();
    p->m_bFiring = true;
    p->m_iBurstShots = 20;
    p->UpdateGuns(0.016f, true, false, false);
    EXPECT_TRUE(ReportingSession::s_Reports.empty());
}

// The gun effects' parts over the rig's curves: a part from its start on
// takes, at h after it, its initial scale times the scale curve, its
// initial x plus the offset curve times its spin direction and a roll of
// the spin curve's turns; the glow runs up over the reveal and down over
// the hide; a part whose start has not passed stays hidden.
TEST_F(PlayerGuns, GunPartsFollowTheRigsRevealAndHideCurvesFromTheirStarts)
{
    Ref<Player> p = Armed();
    Ref<Z::GameObject> rigObject = rt::New<Z::GameObject>(rt::NewString("Rig"));
    Ref<CharacterRig> rig = rigObject->AddComponent<CharacterRig>();
    auto line = [](float t0, float v0, float t1, float v1) {
        Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
        const float slope = (v1 - v0) / (t1 - t0);
        c->AddKey(Z::Keyframe(t0, v0, slope, slope));
        c->AddKey(Z::Keyframe(t1, v1, slope, slope));
        return c;
    };
    rig->m_hRevealScaleCurve = line(0.0f, 0.0f, 0.2f, 1.0f);
    rig->m_hRevealOffsetCurve = line(0.0f, 1.0f, 0.2f, 0.0f);
    rig->m_hRevealSpinCurve = line(0.0f, 0.5f, 0.2f, 0.0f);
    rig->m_hHideScaleCurve = line(0.0f, 1.0f, 0.2f, 0.0f);
    rig->m_hHideOffsetCurve = line(0.0f, 0.0f, 0.2f, 2.0f);
    rig->m_hHideSpinCurve = line(0.0f, 0.0f, 0.2f, 0.25f);
    rig->m_hPartGlowCurve = line(0.0f, 0.0f, 1.0f, 1.0f);
    p->m_hRig = rig;
    struct Part
    {
        float start, spin;
    } parts[] = {{0.0f, 1.0f}, {0.05f, -1.0f}, {0.1f, 1.0f}};
    for (const Part& d : parts)
    {
        Ref<SceneNode> n = NewNode("Part", nullptr);
        n->m_hTransform->set_localPosition(Z::Vector3(0.5f, 0.0f, 0.0f));
        n->m_hTransform->set_localScale(Z::Vector3(2.0f, 2.0f, 2.0f));
        n->m_localPosition = Z::Vector3(0.5f, 0.0f, 0.0f);
        n->m_localScale = Z::Vector3(2.0f, 2.0f, 2.0f);
        n->m_hRenderer = n->m_hGameObject->AddComponent<Z::MeshRenderer>();
        n->m_hRenderer->set_enabled(false);
        Ref<PlayerGunPart> part = rt::New<PlayerGunPart>();
        part->m_hNode = n;
        part->m_fSpin = d.spin;
        part->m_fRevealStart = part->m_fHideStart = d.start;
        part->m_hBlock = rt::New<RendererPropertyBlock>(n->m_hRenderer);
        p->m_hGunParts->Add(part);
    }
    p->m_fRevealLength = 0.25f;
    const int32_t glow = ShaderPropertyIds::Get(1);
    auto check = [&](bool reveal, float time) {
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<PlayerGunPart> part = p->m_hGunParts->get_Item(i);
            Ref<Z::Transform> t = part->m_hNode->m_hTransform;
            const bool shown = parts[i].start < time;
            EXPECT_EQ(part->m_hNode->m_hRenderer->get_enabled(), shown) << reveal << " " << i;
            if (!shown)
                continue;
            const float h = time - parts[i].start;
            const float scale = reveal ? h / 0.2f : 1.0f - h / 0.2f;
            const float offset = reveal ? 1.0f - h / 0.2f : h / 0.2f * 2.0f;
            const float turns = reveal ? 0.5f - h / 0.2f * 0.5f : h / 0.2f * 0.25f;
            EXPECT_NEAR(t->get_localScale().x, 2.0f * scale, 1e-4f) << reveal << " " << i;
            EXPECT_NEAR(t->get_localPosition().x, 0.5f + offset * parts[i].spin, 1e-4f) << reveal << " " << i;
            const Z::Quaternion want = Z::Quaternion::Euler(0.0f, 0.0f, turns * 360.0f * parts[i].spin);
            EXPECT_GT(std::fabs(Z::Quaternion::Dot(t->get_localRotation(), want)), 0.9999f) << reveal << " " << i;
            const float u = time / 0.25f;
            EXPECT_NEAR(part->m_hBlock->m_hBlock->GetFloat(glow), reveal ? u : 1.0f - u, 1e-4f) << reveal << " " << i;
        }
    };
    // Revealing, 0.1 s in: the third part starts exactly then and waits.
    p->m_bRevealing = true;
    p->m_fRevealTime = 0.0f;
    p->UpdateGuns(0.1f, true, false, false);
    EXPECT_TRUE(p->m_bRevealing);
    check(true, 0.1f);
    // Hiding, 0.15 s in.
    p->m_bGunsShown = true;
    p->m_fHideTime = 0.0f;
    p->UpdateGuns(0.15f, false, false, false);
    check(false, 0.15f);
}

TEST_F(PlayerGuns, AHeldTriggerFiresAtTheIntervalAndTheEmptyChargeMustRefill)
{
    Ref<Player> p = Armed();
    Services::m_hTunables->m_MotionInt2 = 3;
    Services::m_hTunables->m_Motion8 = 0.5f;
    p->m_iCharge = 2;
    int32_t frames = 0;
    while (p->m_iCharge > 0 && frames < 100)
        p->UpdateGuns(0.05f, true, true, true), ++frames;
    // The shot timer rests at the largest float after a reset, so the
    // first shot leaves at once; at charge 1 the interval is 0.3 - 0.2/24,
    // which six more frames of 0.05 s pass.
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(p->m_iRefillNeeded, 3);
    EXPECT_FLOAT_EQ(p->m_fCooldown, 0.5f);
    // The trigger no longer works until the refill.
    p->UpdateGuns(0.05f, true, true, true);
    EXPECT_FALSE(p->m_bFiring);
}

TEST_F(PlayerGuns, AStoppedProjectilePlaysItsImpactFramesAndEndsAfterThem)
{
    Ref<Player> p = Armed();
    for (int32_t i = 0; i < 4; ++i)
        p->m_hImpactMeshes->Add(nullptr);
    Ref<PlayerShot> s = p->m_hShots->get_Item(0);
    s->m_bActive = true;
    s->m_bFlying = false;
    s->m_fAge = 1.0f;
    GameSessionState::ComputeFrameTimes(1.0f, 1.0f, 0.03f, 1.0f, 1.0f, true);
    int32_t frames = 0;
    while (s->m_bActive && frames < 100)
    {
        EXPECT_LE(s->m_fImpactTime, 0.2f + 1e-6f);
        p->UpdateShots(0.03f), ++frames;
    }
    EXPECT_GT(s->m_fImpactTime, 0.2f);
    EXPECT_EQ(frames, 7);  // 0.21 s is the first sum above 0.2

    // A flying projectile simply expires at its lifetime.
    Ref<PlayerShot> f = p->m_hShots->get_Item(1);
    f->m_bActive = true;
    f->m_fSpeed = 10.0f;
    f->m_hRay = Z::Ray(Z::Vector3(), Z::Vector3(0.0f, 0.0f, 1.0f));
    p->UpdateShots(0.5f);
    EXPECT_TRUE(f->m_bFlying);
    EXPECT_FLOAT_EQ(f->m_vPosition.z, 5.0f);
    EXPECT_FLOAT_EQ(f->m_fStep, 5.0f);
    p->UpdateShots(0.5f);
    EXPECT_FALSE(f->m_bActive);
}

TEST_F(PlayerGuns, AWindowClosingDuringTheRevealHidesOnlyGunsAlreadyShown)
{
    for (bool shown : {false, true})
    {
        Ref<Player> p = Armed();
        p->m_fRevealLength = 1.0f;
        p->SetGunReveal(0.2f);
        EXPECT_TRUE(p->m_bRevealing);
        p->UpdateGuns(0.1f, true, false, false);
        EXPECT_TRUE(p->m_bGunsOut);
        p->m_iCharge = 20;
        p->m_bGunsShown = shown;
        p->UpdateGuns(0.1f, false, false, false);
        if (shown)
        {
            EXPECT_FLOAT_EQ(p->m_fHideTime, 0.1f);
            EXPECT_EQ(p->m_iCharge, 20);
            EXPECT_TRUE(p->m_bGunsShown);
        }
        else
        {
            EXPECT_EQ(p->m_fHideTime, 0.0f);
            EXPECT_EQ(p->m_iCharge, Player::kFullCharge);
            EXPECT_FALSE(p->m_bGunsOut);
            EXPECT_FALSE(p->m_bRevealing);
        }
    }
}
TEST_F(PlayerWorld, AfterTheFinishAnOceanRiderFliesOnItsNewestVelocityAndOthersOnTheOldestAndFade)
{
    struct Case
    {
        int32_t mode;
        float speed;  // along z
        bool fades;
    } cases[] = {{1, 3.0f, false}, {0, 1.0f, true}, {2, 1.0f, true}};
    for (const Case& c : cases)
    {
        Ref<Player> p = Rider();
        p->m_eRideMode = c.mode;
        // Newest first: 3, 2, 1 along z.
        for (int32_t i = 0; i < 3; ++i)
            (*p->m_hVelocityHistory)[i] = Z::Vector3(0.0f, 0.0f, 3.0f - i);
        p->m_vTrackPosition = Z::Vector3(0.0f, 0.0f, 10.0f);
        p->ResetGlow(true);
        EXPECT_TRUE(p->m_bFinished);
        EXPECT_TRUE(p->IsFinishFlying());
        EXPECT_EQ(p->GetFlightPosition().z, 10.0f);
        for (int32_t i = 0; i < 2; ++i)
            p->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.05f, 0.0f, 1.0f, 1.0f);
        EXPECT_TRUE(p->IsFlightSwapPending()) << "no swap within 0.1 s";
        p->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.05f, 0.0f, 1.0f, 1.0f);
        EXPECT_NEAR(p->m_vTrackPosition.z, 10.0f + c.speed * 0.15f, 1e-4f) << c.mode;
        EXPECT_NEAR(p->GetFlightPosition().z, 10.0f + c.speed * 0.15f, 1e-4f) << c.mode;
        EXPECT_EQ(p->IsFlightSwapPending(), !c.fades) << c.mode;
        EXPECT_EQ(p->m_fFlightFadeTime > 0.0f, c.fades) << c.mode;
        // A reset lands it again.
        p->Reset(true);
        EXPECT_FALSE(p->m_bFinished);
        EXPECT_FALSE(p->IsFinishFlying());
        EXPECT_EQ(p->m_fFlightTime, CharacterTypes::kMaxFloat);
        EXPECT_EQ((*p->m_hVelocityHistory)[0].z, 0.0f);
    }
}

TEST_F(PlayerWorld, TheMotionRecordKeepsThreeVelocitiesNewestFirstAndStartsTracking)
{
    Ref<Player> p = Rider();
    Ref<Z::Transform> root = p->m_hRootNode->m_hTransform;
    p->RecordMotion(0.5f);
    EXPECT_TRUE(p->m_bTrackingActive);
    const float zs[] = {1.0f, 3.0f, 6.0f};
    for (float z : zs)
    {
        root->set_position(Z::Vector3(0.0f, 0.0f, z));
        p->RecordMotion(0.5f);
    }
    // Steps of 1, 2 and 3 units in half a second each.
    EXPECT_FLOAT_EQ((*p->m_hVelocityHistory)[0].z, 6.0f);
    EXPECT_FLOAT_EQ((*p->m_hVelocityHistory)[1].z, 4.0f);
    EXPECT_FLOAT_EQ((*p->m_hVelocityHistory)[2].z, 2.0f);
    EXPECT_EQ(p->m_vTrackingOrigin.z, 6.0f);
    // A frame of no time gives a finite velocity.
    root->set_position(Z::Vector3(0.0f, 0.0f, 6.5f));
    p->RecordMotion(0.0f);
    EXPECT_TRUE(std::isfinite((*p->m_hVelocityHistory)[0].z));
    // An immediate target offset drops the tracking offset.
    p->m_vTrackingOffset = Z::Vector3(1.0f, 0.0f, 0.0f);
    p->SetTargetLateralOffset(0.5f, true);
    EXPECT_FALSE(p->m_bTrackingActive);
    EXPECT_EQ(p->m_vTrackingOffset.x, 0.0f);
}

TEST(PlayerGunParts, MarkedAndPlainPartsCountApartAndTheLongerRowSetsTheLengths)
{
    const float s = 0.1f;
    struct Case
    {
        std::vector<bool> marked;
        std::vector<float> reveal, hide;
        float revealLength, hideLength;
    } cases[] = {
        {{true, false, true, false, false}, {0, 0, s, s, 2 * s}, {s, 2 * s, 0, s, 0}, 0.5f + 2 * s, 0.4f + 2 * s},
        {{false}, {0}, {0}, 0.5f, 0.4f},
        {{true, true, true, true}, {0, s, 2 * s, 3 * s}, {3 * s, 2 * s, s, 0}, 0.5f + 3 * s, 0.4f + 3 * s},
    };
    for (const Case& c : cases)
    {
        Ref<List<Ref<PlayerGunPart>>> parts = rt::New<List<Ref<PlayerGunPart>>>();
        for (bool m : c.marked)
        {
            Ref<PlayerGunPart> part = rt::New<PlayerGunPart>();
            part->m_fSpin = m ? -1.0f : 1.0f;
            parts->Add(part);
        }
        float hideLength = 0.0f;
        EXPECT_FLOAT_EQ(Player::TimeGunParts(parts, s, 0.5f, 0.4f, &hideLength), c.revealLength);
        EXPECT_FLOAT_EQ(hideLength, c.hideLength);
        for (int32_t i = 0; i < parts->get_Count(); ++i)
        {
            EXPECT_FLOAT_EQ(parts->get_Item(i)->m_fRevealStart, c.reveal[i]) << i;
            EXPECT_FLOAT_EQ(parts->get_Item(i)->m_fHideStart, c.hide[i]) << i;
        }
    }
}

TEST_F(PlayerWorld, TheFinishDissolveStartsOnceAfterAResetAndTheEffectTimeRuns)
{
    Ref<Player> p = Rider();
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("Part"));
    Ref<Z::Renderer> r = go->AddComponent<Z::MeshRenderer>();
    Ref<PlayerRendererEntry> e = rt::New<PlayerRendererEntry>();
    e->m_hRenderer = r;
    e->m_hBlock = rt::New<RendererPropertyBlock>(r);
    p->m_hRendererEntries->Add(e);
    p->m_bPoseEntering = true;
    p->UpdateSquash(0.1f, 0.0f);
    EXPECT_TRUE(p->m_bDissolveStarted);
    EXPECT_EQ(p->m_iPoseState, 1);
    EXPECT_FLOAT_EQ(p->m_fDissolveTime, 0.1f);
    EXPECT_FLOAT_EQ(p->m_fEffectTime, -0.9f);
    p->m_iPoseState = 0;
    p->UpdateSquash(0.1f, 0.0f);
    EXPECT_FLOAT_EQ(p->m_fDissolveTime, 0.2f) << "started once, not again";
    EXPECT_EQ(p->m_iPoseState, 0);
    p->Reset(true);
    EXPECT_FALSE(p->m_bDissolveStarted);
    p->UpdateSquash(0.05f, 0.0f);
    EXPECT_FLOAT_EQ(p->m_fDissolveTime, 0.05f);
}

class PlayerPose : public PlayerWorld
{
protected:
    void TearDown() override
    {
        GameInput::SetOverridePose(0.0f, 0.0f);
        PlayerWorld::TearDown();
    }
    Ref<Player> Poser(float enterTime, float exitTime)
    {
        Ref<Player> p = Rider();
        m_hSettingsObject = rt::New<Z::GameObject>(Str("PoseSettings"));
        p->m_hPoseSettings = m_hSettingsObject->AddComponent<PlayerPoseSettings>();
        p->m_hPoseSettings->m_fEnterTime = enterTime;
        p->m_hPoseSettings->m_fExitTime = exitTime;
        GameInput::SetOverrideAxes(true, 0.0f, 0.0f);
        return p;
    }
    Ref<Z::GameObject> m_hSettingsObject;
};

TEST_F(PlayerPose, ReleasingDuringTheEnterPhasePosesAtOnceAndTheNextLowLevelStartsTheExit)
{
    Ref<Player> p = Poser(0.5f, 0.2f);
    // Held, but not yet long enough.
    GameInput::SetOverridePose(1.0f, 0.3f);
    p->UpdatePoseEnter(0.1f);
    EXPECT_FALSE(p->m_bPoseEntering);
    GameInput::SetOverridePose(1.0f, 0.6f);
    p->UpdatePoseEnter(0.1f);
    EXPECT_TRUE(p->m_bPoseEntering);
    EXPECT_EQ(p->m_iPoseState, 0);
    EXPECT_EQ(p->m_fPoseEnterTime, 0.0f);
    GameInput::SetOverridePose(0.0f, 0.0f);
    p->UpdatePoseEnter(0.1f);
    EXPECT_FALSE(p->m_bPoseEntering);
    EXPECT_EQ(p->m_iPoseState, 1);
    p->UpdatePoseEnter(0.1f);
    EXPECT_TRUE(p->m_bPoseExiting);
    EXPECT_EQ(p->m_fPoseExitTime, 0.0f);
    p->UpdatePoseEnter(0.15f);
    EXPECT_EQ(p->m_iPoseState, 1);
    p->UpdatePoseEnter(0.1f);  // 0.25 s past the 0.2 s exit
    EXPECT_EQ(p->m_iPoseState, 0);
    EXPECT_FALSE(p->m_bPoseExiting);
}

TEST_F(PlayerPose, AHeldGestureEntersForItsEnterTimeThenPoses)
{
    Ref<Player> p = Poser(0.3f, 0.2f);
    GameInput::SetOverridePose(1.0f, 1.0f);
    p->UpdatePoseEnter(0.1f);
    EXPECT_TRUE(p->m_bPoseEntering);
    p->UpdatePoseEnter(0.2f);
    EXPECT_EQ(p->m_iPoseState, 0);
    p->UpdatePoseEnter(0.2f);  // 0.4 s into a 0.3 s enter
    EXPECT_EQ(p->m_iPoseState, 1);
    EXPECT_FALSE(p->m_bPoseEntering);
    // Still held: it keeps posing.
    p->UpdatePoseEnter(0.1f);
    EXPECT_EQ(p->m_iPoseState, 1);
    EXPECT_FALSE(p->m_bPoseExiting);
}

TEST_F(PlayerPose, AForcedPoseIgnoresTheGestureAndNeverExitsThroughIt)
{
    Ref<Player> p = Poser(0.3f, 0.2f);
    p->SetPoseForced(true);
    GameInput::SetOverridePose(0.0f, 0.0f);
    p->UpdatePoseEnter(0.1f);
    EXPECT_TRUE(p->m_bPoseEntering);
    p->UpdatePoseEnter(0.4f);
    EXPECT_EQ(p->m_iPoseState, 1);
    for (int32_t i = 0; i < 5; ++i)
        p->UpdatePoseEnter(0.1f);
    EXPECT_EQ(p->m_iPoseState, 1);
    EXPECT_FALSE(p->m_bPoseExiting);
    // Once released by the level script, the low level exits.
    p->SetPoseForced(false);
    p->UpdatePoseEnter(0.1f);
    EXPECT_TRUE(p->m_bPoseExiting);
}
// The overlay animates through each phase: its material's colour follows
// the ramp (forward while entering, backward while leaving), its glow the
// phase's curve, and its mesh is the phase's frame for the share of the
// phase's time gone.
TEST_F(PlayerPose, TheOverlayFollowsItsRampGlowAndFramesInAndBackOut)
{
    Ref<Player> p = Poser(0.4f, 0.2f);
    Ref<SceneNode> overlay = NewNode("PoseOverlay", nullptr);
    Ref<Z::MeshFilter> filter = overlay->m_hGameObject->AddComponent<Z::MeshFilter>();
    overlay->m_hRenderer = overlay->m_hGameObject->AddComponent<Z::MeshRenderer>();
    Ref<Z::Material> material = rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    overlay->m_hRenderer->set_sharedMaterial(material);
    p->m_hOverlayNode = overlay;
    auto line = [](float from, float to) {
        Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
        c->AddKey(Z::Keyframe(0.0f, from, to - from, to - from));
        c->AddKey(Z::Keyframe(1.0f, to, to - from, to - from));
        return c;
    };
    // Red rises over the ramp; the other channels stay at 1.
    p->m_hOverlayRamp = rt::New<CurveRGBA>();
    p->m_hOverlayRamp->m_hR = line(0.0f, 1.0f);
    p->m_hOverlayRamp->m_hG = p->m_hOverlayRamp->m_hB = p->m_hOverlayRamp->m_hA = line(1.0f, 1.0f);
    p->m_hPoseSettings->m_hEnterCurve = line(0.0f, 2.0f);
    p->m_hPoseSettings->m_hExitCurve = line(4.0f, 0.0f);
    auto frames = [](int32_t n) {
        Ref<rt::Array<Ref<Z::Mesh>>> a = rt::NewArray<Ref<Z::Mesh>>(n);
        for (int32_t i = 0; i < n; ++i)
            (*a)[i] = rt::New<Z::Mesh>();
        return a;
    };
    p->m_hPoseSettings->m_hEnterMeshes = frames(4);
    p->m_hPoseSettings->m_hExitMeshes = frames(2);
    const int32_t colour = ShaderPropertyIds::Get(5), glow = ShaderPropertyIds::Get(1);

    GameInput::SetOverridePose(1.0f, 1.0f);
    p->UpdatePoseEnter(0.1f);  // the enter starts at 0
    EXPECT_FLOAT_EQ(material->GetColor(colour).r, 0.0f);
    EXPECT_FLOAT_EQ(material->GetFloat(glow), 0.0f);
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*p->m_hPoseSettings->m_hEnterMeshes)[0].Get());
    p->UpdatePoseEnter(0.3f);  // 0.3 of 0.4: u = 0.75, frame 3 of 4
    EXPECT_NEAR(material->GetColor(colour).r, 0.75f, 1e-5f);
    EXPECT_NEAR(material->GetFloat(glow), 1.5f, 1e-5f);
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*p->m_hPoseSettings->m_hEnterMeshes)[3].Get());
    EXPECT_EQ(p->m_iPoseState, 0);

    GameInput::SetOverridePose(0.0f, 0.0f);
    p->UpdatePoseEnter(0.1f);  // released: posing
    ASSERT_EQ(p->m_iPoseState, 1);
    p->UpdatePoseEnter(0.1f);  // the exit starts at 0: the ramp's end
    EXPECT_NEAR(material->GetColor(colour).r, 1.0f, 1e-5f);
    EXPECT_NEAR(material->GetFloat(glow), 4.0f, 1e-5f);
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*p->m_hPoseSettings->m_hExitMeshes)[0].Get());
    p->UpdatePoseEnter(0.15f);  // 0.15 of 0.2: u = 0.75, frame 1 of 2
    EXPECT_NEAR(material->GetColor(colour).r, 0.25f, 1e-5f);
    EXPECT_NEAR(material->GetFloat(glow), 1.0f, 1e-5f);
    EXPECT_EQ(filter->get_sharedMesh().Get(), (*p->m_hPoseSettings->m_hExitMeshes)[1].Get());
}
}  // namespace playertest

ZERUZ_REGISTER(playertest::ReportingSession)

// The partner choreography over a session with player 0 and player 3 of
// real body transforms and a level runner whose level time the test sets:
// the follow start at frame 1440, the loop fade over 250..290, the restart
// into the return phase, the return to the middle and no rise without the
// level's cue.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "game/actors/ScriptedPartnerSequence.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/services/LevelCue.h"
#include "game/services/Services.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace partnersequencetest
{
using namespace Game;
namespace Z = ZeruzEngine;

class PartnerSequence : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedSession = Services::m_hSession;
        m_Session = rt::New<GameFlowController>();
        Services::m_hSession = m_Session;
        Ref<Z::GameObject> level = rt::New<Z::GameObject>(rt::NewString("Level"));
        m_Runner = level->AddComponent<LevelRunner>();
        m_Session->m_hRunner = m_Runner;
        m_Player = MakeCharacter<Player>("Player Body");
        m_Partner = MakeCharacter<Character>("Partner Body");
        m_Session->SetPlayerRaw(m_Player);
        m_Session->SetExtraCharacter(ScriptedPartnerSequence::kPartnerSlot, m_Partner);
        m_Actor = level->AddComponent<ScriptedPartnerSequence>();
        // Follow: linear over the phase; return: 1 to 0 over it.
        m_Actor->m_hFollowCurve = Linear(0.0f, 1.0f);
        m_Actor->m_hReturnCurve = Linear(1.0f, 0.0f);
        m_Actor->m_hRiseCurve = Linear(0.0f, 2.0f);
    }
    void TearDown() override
    {
        Services::m_hSession = m_SavedSession;
        m_SavedSession = m_Session = nullptr;
        m_Runner = nullptr;
        m_Actor = nullptr;
        m_Player = nullptr;
        m_Partner = nullptr;
        physicstest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    template<class T>
    Ref<T> MakeCharacter(const char* body)
    {
        Ref<T> c = rt::New<T>();
        Ref<SceneNode> node = rt::New<SceneNode>();
        node->m_hGameObject = rt::New<Z::GameObject>(rt::NewString(body));
        node->m_hTransform = node->m_hGameObject->get_transform();
        node->m_hTransform->set_localPosition(Z::Vector3(5.0f, 5.0f, 5.0f));
        c->m_hBodyNode = node;
        return c;
    }
    static Ref<Z::AnimationCurve> Linear(float from, float to)
    {
        Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
        c->AddKey(Z::Keyframe(0.0f, from, to - from, to - from));
        c->AddKey(Z::Keyframe(1.0f, to, to - from, to - from));
        return c;
    }
    void StartAt(int32_t frame)
    {
        m_Runner->m_fLevelTime = float(frame) / 60.0f;
        m_Actor->OnSeek();
    }
    void TickAt(int32_t frame)
    {
        m_Runner->m_fLevelTime = float(frame) / 60.0f;
        m_Actor->Tick(1.0f / 60.0f, m_Runner->m_fLevelTime);
    }
    Z::Vector3 PartnerBody() { return m_Partner->GetBodyTransform()->get_localPosition(); }

    Ref<GameFlowController> m_SavedSession, m_Session;
    Ref<LevelRunner> m_Runner;
    Ref<ScriptedPartnerSequence> m_Actor;
    Ref<Player> m_Player;
    Ref<Character> m_Partner;
};

TEST_F(PartnerSequence, TheStartPicksThePhaseAndTheLoopFactorFromTheLevelFrame)
{
    const struct
    {
        int32_t frame;
        int32_t phase;
        float timer;
        float loops;
    } cases[] = {{0, 0, 0.0f, 1.0f},      {290, 0, 0.0f, 1.0f},    {291, 0, 0.0f, 0.0f},    {799, 0, 0.0f, 0.0f},
                 {800, 0, 0.0f, 1.0f},    {1879, 0, 0.0f, 1.0f},   {1880, 4, 0.0f, 1.0f},   {1900, 4, 1.0f / 3.0f, 1.0f},
                 {1979, 4, 99.0f / 60.0f, 1.0f}, {1980, 5, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        StartAt(c.frame);
        EXPECT_EQ(m_Actor->m_iPhase, c.phase) << c.frame;
        EXPECT_FLOAT_EQ(m_Actor->m_fTimer, c.timer) << c.frame;
        EXPECT_EQ(m_Player->m_fModelLoopVolume, c.loops) << c.frame;
        EXPECT_EQ(m_Partner->m_fModelLoopVolume, c.loops) << c.frame;
        EXPECT_EQ(PartnerBody(), Z::Vector3(0.0f, 0.0f, 0.0f)) << c.frame;
        EXPECT_FALSE(m_Actor->m_bRiseStarted);
        EXPECT_EQ(m_Actor->m_fRiseLength, 1.0f);
    }
}

TEST_F(PartnerSequence, BothLoopFactorsFallOverFrames250To290)
{
    StartAt(200);
    const struct
    {
        int32_t frame;
        float loops;
    } cases[] = {{249, 1.0f}, {250, 1.0f}, {260, 0.75f}, {270, 0.5f}, {289, 0.025f}, {290, 0.0f}};
    for (const auto& c : cases)
    {
        m_Player->m_fModelLoopVolume = m_Partner->m_fModelLoopVolume = 1.0f;
        TickAt(c.frame);
        EXPECT_NEAR(m_Player->m_fModelLoopVolume, c.loops, 1e-6f) << c.frame;
        EXPECT_NEAR(m_Partner->m_fModelLoopVolume, c.loops, 1e-6f) << c.frame;
    }
    // Past the fade the sequence leaves them alone.
    m_Player->m_fModelLoopVolume = 0.3f;
    TickAt(291);
    EXPECT_EQ(m_Player->m_fModelLoopVolume, 0.3f);
}

TEST_F(PartnerSequence, ThePartnerFollowsFromFrame1440FromTheMiddle)
{
    StartAt(1400);
    m_Player->m_fLateralOffset = 2.0f;
    m_Player->m_fExtraLateralOffset = 10.0f;
    TickAt(1439);
    EXPECT_EQ(m_Actor->m_iPhase, 0);
    EXPECT_EQ(PartnerBody(), Z::Vector3(0.0f, 0.0f, 0.0f));

    // Frame 1440 opens the phase from lateral 0 towards the player's 2 (the
    // extra offset left out); the first follow step is at the next frame.
    TickAt(1440);
    EXPECT_EQ(m_Actor->m_iPhase, 1);
    EXPECT_EQ(m_Actor->m_fStartLateral, 0.0f);
    EXPECT_EQ(m_Actor->m_fTargetLateral, 2.0f);
    EXPECT_EQ(m_Actor->m_fTimer, 0.0f);
    EXPECT_EQ(PartnerBody(), Z::Vector3(0.0f, 0.0f, 0.0f));

    // n = (1/60) / (40/60) = 1/40: the body at Lerp(0, 2, curve(1/40)).
    TickAt(1441);
    // Sideways: the body's x, never its up (y) or forward (z).
    EXPECT_NEAR(PartnerBody().x, 2.0f / 40.0f, 1e-5f);
    EXPECT_EQ(PartnerBody().y, 0.0f);
    EXPECT_EQ(PartnerBody().z, 0.0f);
    for (int32_t f = 1442; f <= 1480; ++f)
        TickAt(f);
    EXPECT_NEAR(PartnerBody().x, 2.0f, 1e-4f);
    EXPECT_EQ(PartnerBody().y, 0.0f);
}

TEST_F(PartnerSequence, TheReturnBringsThePartnerBackAndNothingRisesWithoutTheCue)
{
    StartAt(1880);
    m_Actor->m_fStartLateral = 1.5f;
    // Half of the 100-frame return: the return curve at 0.5.
    for (int32_t f = 1881; f <= 1930; ++f)
        TickAt(f);
    EXPECT_NEAR(PartnerBody().x, 0.75f, 1e-4f);
    EXPECT_EQ(PartnerBody().y, 0.0f);
    for (int32_t f = 1931; f <= 1980; ++f)
        TickAt(f);
    EXPECT_EQ(m_Actor->m_iPhase, 5);
    EXPECT_EQ(PartnerBody(), Z::Vector3(0.0f, 0.0f, 0.0f));
    // The player's body was never moved: no cue 200.
    EXPECT_FALSE(m_Actor->m_bRiseStarted);
    EXPECT_EQ(m_Player->GetBodyTransform()->get_localPosition(), Z::Vector3(5.0f, 5.0f, 5.0f));
}
// Cue 200's fade, once seen running while the level runs, starts the
// player's rise along the rise curve (0 to 2 over a second); an inactive
// runner's cue is not asked.
TEST_F(PartnerSequence, TheRiseStartsOnceCue200RunsWhileTheLevelRuns)
{
    constexpr int32_t kRise = 200;
    m_Runner->m_hCues = rt::NewArray<Ref<LevelCue>>(1);
    m_Runner->m_hCues->data()[0] = rt::New<LevelCue>(m_Runner, kRise, nullptr, 1.0f, false, 0.0f, 0.0f);
    m_Runner->m_hCueIndex->Add(kRise, 0);
    StartAt(100);
    TickAt(101);
    EXPECT_FALSE(m_Actor->m_bRiseStarted) << "cue 200 idle";
    m_Runner->FireCue(kRise, false);
    m_Runner->set_enabled(false);
    TickAt(102);
    EXPECT_FALSE(m_Actor->m_bRiseStarted) << "the runner is not active";
    m_Runner->set_enabled(true);
    TickAt(103);
    TickAt(104);
    EXPECT_TRUE(m_Actor->m_bRiseStarted);
    // Raised: up is the body's y; it neither moves forward (z) nor sideways.
    EXPECT_NEAR(m_Player->GetBodyTransform()->get_localPosition().y, 2.0f * (2.0f / 60.0f), 1e-4f);
    EXPECT_EQ(m_Player->GetBodyTransform()->get_localPosition().x, 0.0f);
    EXPECT_EQ(m_Player->GetBodyTransform()->get_localPosition().z, 0.0f);
}
}  // namespace partnersequencetest

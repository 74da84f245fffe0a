// Level cues over the engine's frame counter: triggers within one rendered
// frame, a trigger outside the window, a zero window, the seek reset's
// passed test, a keyless weight curve kept as none, and a timed action's
// cue opening its window through the session and firing on its hit.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameSessionState.h"
#include "game/input/ActionJudge.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/services/LevelCue.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace levelcuetest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Cues and their curves go back to the collector after each case.
class LevelCues : public testing::Test
{
protected:
    void TearDown() override { gametest::CollectManagedHeap(); }
};

int g_Fired = 0;
void CountFiring()
{
    ++g_Fired;
}

Ref<LevelCue> Cue(bool triggerOnly, float start, float window, float duration = 0.5f)
{
    Ref<LevelCue> cue = rt::New<LevelCue>(nullptr, 7, rt::NewString("cue"), duration, triggerOnly, start, window);
    cue->AddFired(LevelCueHandler::Bind<&CountFiring>());
    return cue;
}

TEST_F(LevelCues, TwoTriggersInOneFrameFireOnce)
{
    for (bool triggerOnly : {true, false})
    {
        g_Fired = 0;
        Ref<LevelCue> cue = Cue(triggerOnly, 100.0f, 1.0f);
        behaviourtest::Frame();
        cue->Trigger();
        cue->Trigger();
        // Idle and not trigger-only: the trigger waits for the next step,
        // which fires it outside the window.
        cue->Update(0.02f, 5.0f);
        cue->Update(0.02f, 5.0f);
        EXPECT_EQ(cue->GetCount(), 1) << triggerOnly;
        EXPECT_EQ(g_Fired, 1) << triggerOnly;
        EXPECT_TRUE(cue->FiredThisFrame());
        EXPECT_TRUE(cue->IsRunning());
        // The next frame a trigger restarts the running cue.
        behaviourtest::Frame();
        cue->Update(0.02f, 5.0f);
        EXPECT_EQ(cue->m_fElapsed, 0.02f) << triggerOnly;
        cue->Trigger();
        EXPECT_EQ(cue->GetCount(), 2) << triggerOnly;
        EXPECT_EQ(cue->m_fElapsed, 0.0f);
    }
}

TEST_F(LevelCues, AZeroWindowFiresOnlyAtItsExactStart)
{
    const struct
    {
        float levelTime;
        int fired;
    } steps[] = {{0.99f, 0}, {1.0001f, 0}, {1.0f, 1}};
    for (const auto& s : steps)
    {
        Ref<LevelCue> cue = Cue(false, 1.0f, 0.0f);
        cue->Update(0.016f, s.levelTime);
        EXPECT_EQ(cue->GetCount(), s.fired) << s.levelTime;
    }
    // Trigger-only cues never fire from their window.
    Ref<LevelCue> only = Cue(true, 1.0f, 0.0f);
    only->Update(0.016f, 1.0f);
    EXPECT_EQ(only->GetCount(), 0);
}

TEST_F(LevelCues, RunningEndsAfterTheDurationAndTheSeekResetDecidesPassed)
{
    behaviourtest::Frame();
    Ref<LevelCue> cue = Cue(false, 1.0f, 1.0f, 0.05f);
    cue->Update(0.02f, 1.5f);
    ASSERT_EQ(cue->GetCount(), 1);
    behaviourtest::Frame();
    for (int i = 0; i < 3; ++i)
        cue->Update(0.02f, 1.6f);
    EXPECT_FALSE(cue->IsRunning()) << "0.06 s is past the 0.05 s duration";
    // Idle inside the window again: the window has fired it once already.
    cue->Update(0.02f, 1.7f);
    EXPECT_EQ(cue->GetCount(), 1);
    EXPECT_FALSE(cue->IsRunning());
    // A trigger still restarts it.
    cue->Trigger();
    cue->Update(0.02f, 1.8f);
    EXPECT_EQ(cue->GetCount(), 2);

    const struct
    {
        float seekTo;
        bool passed;
    } seeks[] = {{1.005f, false}, {1.02f, true}, {0.5f, false}};
    for (const auto& s : seeks)
    {
        cue->Reset(s.seekTo);
        EXPECT_EQ(cue->m_bPassed, s.passed) << s.seekTo;
        EXPECT_EQ(cue->GetCount(), 0);
        EXPECT_FALSE(cue->IsRunning());
        EXPECT_EQ(cue->m_iLastFrame, -1);
    }
    cue->Reset(1.5f);
    behaviourtest::Frame();
    cue->Update(0.02f, 1.5f);
    EXPECT_EQ(cue->GetCount(), 0) << "a passed window does not fire until the next reset";
}

TEST_F(LevelCues, ACueWithAWindowToTheLevelsEndFiresOnceUntilTheNextSeek)
{
    // A cue without a prompt: window the largest float, runs 0.3 s. Ten
    // seconds of 60 Hz frames after its start fire it once.
    Ref<LevelCue> cue = Cue(false, 1.0f, 3.4028235e38f, 0.3f);
    g_Fired = 0;
    for (int i = 0; i <= 660; ++i)
    {
        behaviourtest::Frame();
        cue->Update(1.0f / 60.0f, static_cast<float>(i) / 60.0f);
    }
    EXPECT_EQ(cue->GetCount(), 1);
    EXPECT_EQ(g_Fired, 1);
    // A seek back before the start opens the window again, once.
    cue->Reset(0.5f);
    for (int i = 30; i <= 240; ++i)
    {
        behaviourtest::Frame();
        cue->Update(1.0f / 60.0f, static_cast<float>(i) / 60.0f);
    }
    EXPECT_EQ(cue->GetCount(), 1);
    EXPECT_EQ(g_Fired, 2);
}

TEST_F(LevelCues, AKeylessWeightCurveIsKeptAsNone)
{
    Ref<LevelCue> cue = Cue(false, 0.0f, 1.0f);
    cue->SetLayer(nullptr, 2, rt::New<Z::AnimationCurve>());
    EXPECT_EQ(cue->m_hWeightCurve.Get(), nullptr);
    EXPECT_EQ(cue->m_iLayer, 2);
    Ref<Z::AnimationCurve> keyed = rt::New<Z::AnimationCurve>();
    keyed->AddKey(Z::Keyframe(0.0f, 0.5f, 0.0f, 0.0f));
    cue->SetLayer(nullptr, 2, keyed);
    EXPECT_EQ(cue->m_hWeightCurve.Get(), keyed.Get());
    // Without an Animator a layered cue still fires and runs.
    cue->Update(0.02f, 0.5f);
    EXPECT_EQ(cue->GetCount(), 1);
}

// The main session's timed-action operations, answered by the case: the
// prompt ids shown, the windows opened (cue and lateness) and the results.
struct CueTestSession : GameFlowController
{
    int32_t m_iShown;
    int32_t m_iResult;
    int32_t m_iOpened;
    int32_t m_iTaken;
    ActionCue m_LastCue;
    float m_fLateness;
    bool IsButtonPromptId(int32_t id) override { return id == m_iShown; }
    int32_t OpenActionWindow(const ActionCue& cue, int32_t actionId, float lateness) override
    {
        m_LastCue = cue;
        m_fLateness = lateness;
        ++m_iOpened;
        return 3000 + actionId;
    }
    int32_t TakeActionResult(int32_t windowId, bool remove) override
    {
        ++m_iTaken;
        return windowId == 3007 && remove ? m_iResult : 0;
    }
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    ZERUZ_CLASS(CueTestSession, GameFlowController, "Game.dll", "LevelCueTests", "CueTestSession") {}
};

TEST_F(LevelCues, ATimedActionsCueOpensItsWindowOnceItsPromptShowsAndFiresOnTheHit)
{
    Ref<GameFlowController> previous = Services::m_hSession;
    Ref<CueTestSession> session = rt::New<CueTestSession>();
    session->m_iShown = -1;
    Services::m_hSession = session;
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
    Ref<LevelCue> cue = rt::New<LevelCue>(runner, 7, rt::NewString("action"), 0.25f, false, 2.0f, 1.0f);
    cue->AddFired(LevelCueHandler::Bind<&CountFiring>());
    Ref<TimedActionParams> action = rt::New<TimedActionParams>();
    action->m_bEnabled = true;
    action->m_iFramesA = action->m_iFramesB = 30;
    action->m_iFramesC = 24;
    action->m_iPromptId = 12;
    action->m_iValueA = 5;
    cue->SetDefinition(action);
    g_Fired = 0;

    // Before its window, and in it while its prompt is not shown: nothing.
    cue->Update(0.02f, 1.9f);
    cue->Update(0.02f, 2.1f);
    EXPECT_EQ(session->m_iOpened, 0);
    // The prompt shown: one window, the cue's frames as they stand, the
    // time the window already stood open as lateness.
    session->m_iShown = 12;
    behaviourtest::Frame();
    cue->Update(0.02f, 2.25f);
    ASSERT_EQ(session->m_iOpened, 1);
    EXPECT_EQ(cue->m_iHandle, 3007);
    EXPECT_EQ(session->m_LastCue.m_iMoment, 30);
    EXPECT_EQ(session->m_LastCue.m_iEarly, 30);
    EXPECT_EQ(session->m_LastCue.m_iLate, 24);
    EXPECT_EQ(session->m_LastCue.m_iPromptId, 12);
    EXPECT_EQ(session->m_LastCue.m_iValue, 5);
    EXPECT_FLOAT_EQ(session->m_fLateness, 0.25f);
    EXPECT_EQ(g_Fired, 0) << "opening is no firing";
    // Polled each step (taking the result) until the hit, which fires it.
    session->m_iResult = 0;
    behaviourtest::Frame();
    cue->Update(0.02f, 2.3f);
    EXPECT_EQ(g_Fired, 0);
    session->m_iResult = 1;
    behaviourtest::Frame();
    cue->Update(0.02f, 2.32f);
    EXPECT_EQ(g_Fired, 1);
    EXPECT_EQ(session->m_iOpened, 1);
    EXPECT_EQ(session->m_iTaken, 2);

    // The seek reset: passed once the moment and early counts (1 s) lie
    // behind the start.
    const struct
    {
        float seekTo;
        bool passed;
    } seeks[] = {{2.9f, false}, {3.01f, true}, {1.0f, false}};
    for (const auto& s : seeks)
    {
        cue->Reset(s.seekTo);
        EXPECT_EQ(cue->m_bPassed, s.passed) << s.seekTo;
        EXPECT_EQ(cue->m_iHandle, -1);
    }
    Services::m_hSession = previous;
    behaviourtest::ResetWorld();
}
}  // namespace levelcuetest

ZERUZ_REGISTER(levelcuetest::CueTestSession)

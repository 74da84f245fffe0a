// Level cues over the engine's frame counter: triggers within one rendered
// frame, a trigger outside the window, a zero window, the seek reset's
// passed test, and a keyless weight curve kept as none.
#include <gtest/gtest.h>

#include <string>

#include "game/services/LevelCue.h"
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
    // Idle inside the window again: it fires again.
    cue->Update(0.02f, 1.7f);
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
}  // namespace levelcuetest

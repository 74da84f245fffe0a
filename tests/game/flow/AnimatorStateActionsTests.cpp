// The state actions' schedule: which entries fire on which state callback,
// with how much lateness, frame by frame, over a real animator.  A
// recording subclass stands in for the actions themselves.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Misc/TimeManager.h"
#include "game/flow/AnimatorStateActions.h"
#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "tests/game/GameTestSupport.h"

namespace stateactiontest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Records each firing's entry and lateness instead of acting.
struct RecordingStateActions : AnimatorStateActions
{
    // Not owned: it points at the fixture's vector. CreateInstance leaves it unset for the test to
    // fill in, and Fire dereferences it without a check, so it must be assigned before the first
    // state callback.
    std::vector<std::pair<int32_t, float>>* m_pFired;
    void Fire(Ref<Z::Animator>, int32_t index, float late) override { m_pFired->emplace_back(index, late); }
    ZERUZ_CLASS(RecordingStateActions, AnimatorStateActions, "Game.dll", "GameTests", "RecordingStateActions") {}
};
}  // namespace stateactiontest
ZERUZ_REGISTER(stateactiontest::RecordingStateActions)

namespace
{
using namespace stateactiontest;

struct StateActions : ::testing::Test
{
    // Firings in the order they came, so the tests can check order by position. The first of each
    // pair is the entry's index in the list, the second its lateness in seconds.
    std::vector<std::pair<int32_t, float>> fired;
    Ref<RecordingStateActions> actions;
    Ref<Z::Animator> animator;

    void SetUp() override
    {
        actions = Z::ScriptableObject::CreateInstance<RecordingStateActions>();
        actions->m_pFired = &fired;
        animator = rt::New<Z::GameObject>(rt::NewString("Animated"))->AddComponent<Z::Animator>();
        NextFrame();
    }
    static void NextFrame() { GetTimeManager().Update(); }
    // The order of the Add calls sets the index that Fire later reports, from 0 up. Fields other
    // than the trigger and the threshold keep their defaults unless the test changes them through
    // the returned reference.
    Ref<StateActionEntry> Add(int32_t trigger, float threshold)
    {
        Ref<StateActionEntry> e = rt::New<StateActionEntry>();
        e->m_iTrigger = trigger;
        e->m_fThreshold = threshold;
        actions->m_hEntries->Add(e);
        return e;
    }
    // A state 2 s long at a normalized time.
    static Z::AnimatorStateInfo At(float t)
    {
        Z::AnimatorStateInfo info{};
        info.m_NormalizedTime = t;
        // The length turns normalized lateness into seconds: a point at 0.5 seen at 0.6 is 0.1 of
        // the state late, which is 0.2 s.
        info.m_Length = 2.0f;
        return info;
    }
};

// Both entries share the point 0.5 and differ only in the skip flag, so whatever differs between
// them comes from the flag.
TEST_F(StateActions, AnEntryPastItsPointAsARunBeginsIsSkippedOnlyWhenAskedTo)
{
    Ref<StateActionEntry> skipping = Add(AnimatorStateActions::kAtNormalizedTime, 0.5f);
    skipping->m_bSkipWhenPast = true;
    Add(AnimatorStateActions::kAtNormalizedTime, 0.5f);
    // The frame the run begins, entering at 0.6.
    Ref<GameSessionState> session = Services::GetSession(false);
    // Setting the run's start to the current frame is what makes the next enter count as the run's
    // first frame.
    session->m_iRunStartFrame = Z::Time::get_frameCount();
    actions->OnStateEnter(animator.Get(), At(0.6f), 0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_NEAR(fired[0].second, 0.1f * 2.0f, 1e-6f);
    // A skipped entry is marked done although it never fired, which keeps the later updates at 0.7
    // and 0.95 from firing it after all.
    EXPECT_TRUE(skipping->m_bDone);
    // Neither fires again in that visit.
    for (float t : {0.7f, 0.95f})
    {
        NextFrame();
        actions->OnStateUpdate(animator.Get(), At(t), 0);
    }
    EXPECT_EQ(fired.size(), 1u);

    // Outside the run's first frame the flag changes nothing.
    fired.clear();
    // The exit ends the visit so that both entries may fire again, and the frame step moves the
    // count past the run's start frame. Without that step the flagged entry would be skipped once
    // more.
    actions->OnStateExit(animator.Get(), At(1.0f), 0);
    NextFrame();
    actions->OnStateEnter(animator.Get(), At(0.6f), 0);
    EXPECT_EQ(fired.size(), 2u);
}

// The rows cover a time before the point, past it, later in the same loop, and exactly on it. At
// 1.2 the second loop's point, 1.25, is still ahead. At 2.5 the third loop's point, 2.25, lies
// 0.25 back, which is 0.5 s.
TEST_F(StateActions, ALoopEntryFiresOncePerLoopLateFromThatLoopsPoint)
{
    Add(AnimatorStateActions::kEveryLoop, 0.25f);
    const struct
    {
        float t;
        bool fires;
        float late;
    } frames[] = {{0.1f, false, 0}, {0.3f, true, 0.05f * 2}, {0.9f, false, 0}, {1.2f, false, 0}, {1.25f, true, 0.0f},
                  {1.9f, false, 0}, {2.5f, true, 0.25f * 2}, {2.6f, false, 0}};
    bool entered = false;
    for (const auto& f : frames)
    {
        // Comparing with the size before the callback also catches an entry that fires twice in
        // one frame.
        const size_t before = fired.size();
        NextFrame();
        if (!entered)
        {
            actions->OnStateEnter(animator.Get(), At(f.t), 0);
            entered = true;
        }
        else
        {
            actions->OnStateUpdate(animator.Get(), At(f.t), 0);
        }
        ASSERT_EQ(fired.size(), before + (f.fires ? 1 : 0)) << f.t;
        if (f.fires)
        {
            EXPECT_NEAR(fired.back().second, f.late, 1e-5f) << f.t;
        }
    }
    // One count for each loop whose point was reached: at 0.3, 1.25 and 2.5.
    EXPECT_EQ(actions->m_hEntries->get_Item(0)->m_iRepeatCount, 3);
}

TEST_F(StateActions, TheEnginesUpdateAfterTheEnterInOneFrameProcessesEntriesOnce)
{
    Add(AnimatorStateActions::kEveryUpdate, 0.0f);
    Add(AnimatorStateActions::kOnEnter, 0.0f);
    actions->OnStateEnter(animator.Get(), At(0.0f), 0);
    // Same frame as the enter, so this update must add nothing; a second pass would fire entry 0
    // twice.
    actions->OnStateUpdate(animator.Get(), At(0.0f), 0);
    // The enter fires entry 1 and the pass it makes fires entry 0.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_EQ(fired[1].first, 0);
    NextFrame();
    actions->OnStateUpdate(animator.Get(), At(0.1f), 0);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[2].first, 0);
}

TEST_F(StateActions, TheCurveEntryGetsItsValueAtOneOnExitAndReadsTheCurveAgain)
{
    Ref<StateActionEntry> e = Add(AnimatorStateActions::kCurve, 0.0f);
    // 0 up to 0.9 and 0.8 at the end: the exit's value reads above a half,
    // the curve at that value below it.
    e->m_hCurve->AddKey(Z::Keyframe(0.0f, 0.0f));
    e->m_hCurve->AddKey(Z::Keyframe(0.9f, 0.0f));
    e->m_hCurve->AddKey(Z::Keyframe(1.0f, 0.8f));
    Ref<StateActionEntry> onExit = Add(AnimatorStateActions::kOnExit, 0.0f);
    onExit->m_fValue = 0.8f;
    actions->OnStateEnter(animator.Get(), At(0.5f), 0);
    ASSERT_EQ(fired.size(), 1u);
    NextFrame();
    // The visit stops at 0.7, yet the curve entry is given the curve's value at 1.0, which is 0.8.
    // It fires before the on-exit entry because it comes first in the list.
    actions->OnStateExit(animator.Get(), At(0.7f), 0);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[1].first, 0);
    EXPECT_EQ(fired[2].first, 1);
    EXPECT_FLOAT_EQ(e->m_fValue, 0.8f);
    // The curve entry's value 0.8 is looked up on the curve again, which is still flat at 0 there,
    // so it reads as off. The on-exit entry's own 0.8 is taken directly and reads as on.
    EXPECT_FALSE(actions->IsEntryOn(0));
    EXPECT_TRUE(actions->IsEntryOn(1));
    EXPECT_FALSE(e->m_bDone);
}

TEST_F(StateActions, SecondsAndFramesFireOnceEachWithTheirOwnLateness)
{
    Add(AnimatorStateActions::kAtSeconds, 0.5f);
    Add(AnimatorStateActions::kAtFrames, 30.0f);
    // An entry with trigger 9 is expected to stay silent on the enter and on both updates.
    Add(9, 0.0f);
    // 0.2 of 2 s is 0.4 s, or 24 frames, short of both the 0.5 s and the 30 frame points.
    actions->OnStateEnter(animator.Get(), At(0.2f), 0);
    EXPECT_TRUE(fired.empty());
    NextFrame();
    // 0.3 of 2 s is 0.6 s, 36 frames: both 0.1 s late.
    actions->OnStateUpdate(animator.Get(), At(0.3f), 0);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[0].second, 0.1f, 1e-5f);
    EXPECT_NEAR(fired[1].second, 0.1f, 1e-5f);
    NextFrame();
    actions->OnStateUpdate(animator.Get(), At(0.8f), 0);
    EXPECT_EQ(fired.size(), 2u);
}

TEST(StateActionEntries, ACopyOwnsItsCurveAndEffectorsAndStartsWithTheDefaults)
{
    Ref<StateActionEntry> e = rt::New<StateActionEntry>();
    EXPECT_TRUE(e->m_bEnabled);
    EXPECT_EQ(e->m_iId, -1);
    EXPECT_EQ(e->m_iLayerIndex, -1);
    EXPECT_EQ(e->m_hCurve->get_length(), 0);
    e->m_fThreshold = 0.25f;
    e->m_hCurve->AddKey(Z::Keyframe(0.0f, 1.0f));
    e->m_hEffectors->Add(3);
    Ref<StateActionEntry> copy = rt::New<StateActionEntry>(e);
    EXPECT_FLOAT_EQ(copy->m_fThreshold, 0.25f);
    ASSERT_EQ(copy->m_hCurve->get_length(), 1);
    ASSERT_EQ(copy->m_hEffectors->get_Count(), 1);
    EXPECT_NE(copy->m_hCurve.Get(), e->m_hCurve.Get());
    EXPECT_NE(copy->m_hEffectors.Get(), e->m_hEffectors.Get());
    // Growing the source's list after the copy shows that the two lists are separate in content,
    // not just in address.
    e->m_hEffectors->Add(4);
    EXPECT_EQ(copy->m_hEffectors->get_Count(), 1);

    // The sound settings start at full level and pitch and are copied.
    Ref<SoundPlaySettings> s = e->m_hSoundSettings;
    ASSERT_FALSE(s == nullptr);
    EXPECT_EQ(s->m_fVolume, 1.0f);
    EXPECT_EQ(s->m_fPitch, 1.0f);
    EXPECT_FALSE(s->m_bRandomPitch);
    EXPECT_EQ(s->m_fPitchMin, 0.0f);
    EXPECT_EQ(s->m_fPitchMax, 1.0f);
    EXPECT_EQ(s->m_iFadeInFrames, 0);
    EXPECT_EQ(s->m_iMaxDistance, 0);
    // Moved off the default so that a copy holding fresh default settings could not pass. The
    // earlier copy was made before this change, hence a second one.
    s->m_fVolume = 0.3f;
    s->m_iDurationFrames = 90;
    Ref<StateActionEntry> second = rt::New<StateActionEntry>(e);
    EXPECT_NE(second->m_hSoundSettings.Get(), s.Get());
    EXPECT_EQ(second->m_hSoundSettings->m_fVolume, 0.3f);
    EXPECT_EQ(second->m_hSoundSettings->m_iDurationFrames, 90);
}
}  // namespace

// The action judge's windows: grading of early and late presses, the order
// of windows, lateness, required windows, holds and the reports of a hit.
#include <gtest/gtest.h>

#include "game/input/ActionJudge.h"
#include "game/services/Pools.h"
#include "tests/game/input/ActionTestHost.h"

namespace
{
using namespace Game;
using actiontest::TestHost;
using rt::Ref;

// One frame at 60 per second, the step the frame-counting tests below advance the judge by.
constexpr float kStep = 1.0f / 60.0f;

// GoogleTest builds a new fixture for each test, so host records, prompts and windows start fresh.
// The tests set the host's fields as the judge's input, advance time through Update, and read back
// either the host's recorded calls or the judge's own lists.
struct JudgeFixture : ::testing::Test
{
    // Declared before the judge, so it is destroyed after it; the judge is given a raw pointer to
    // this host.
    TestHost host;
    Ref<ActionJudge> judge;
    void SetUp() override { judge = rt::New<ActionJudge>(&host); }
    int32_t ButtonPrompt() { return judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f); }
    // Fixes the two numbers 7 and 42, which come back as b and c of a reported result, 7 also as
    // the missed action. The times are in seconds, and a prompt of -1 opens a window without a
    // prompt.
    int32_t Open(int32_t prompt, float toMoment, float early, float late, bool required = false, float failDelay = 0.0f)
    {
        return judge->OpenWindow(prompt, required, false, 7, 42, toMoment, early, late, 0.0f, failDelay);
    }
    // The button counts as pressed for this single Update only, so later steps see no press. With
    // a dt of 0 the press is judged without moving a clock, which leaves exactly the times the
    // window was opened with.
    void Press(float dt)
    {
        host.pressed = true;
        judge->Update(dt);
        host.pressed = false;
    }
    // The window at index 0 is the one whose clocks run. The list must not be empty when this is
    // called.
    Ref<ActionWindow> Front() { return judge->m_hWindows->get_Item(0); }
};

// Each case opens a window, steps to the press and expects its grade; the
// step sizes leave exactly the time the case names.
TEST_F(JudgeFixture, EarlyPressesGradeByTheTimeLeftToTheMoment)
{
    // Less time left gives a higher grade: 0.31 s before the moment grades 1, 0.2 s grades 2 and
    // 0.15 s grades 3.
    const struct
    {
        float toMomentAtPress;
        int32_t grade;
    } cases[] = {{0.31f, 1}, {0.2f, 2}, {0.15f, 3}};
    for (const auto& c : cases)
    {
        // The size check below expects one score per case, so the earlier case's score has to go.
        // The results are left to pile up, which is why they are read through back().
        host.scores.clear();
        const int32_t id = Open(ButtonPrompt(), c.toMomentAtPress, 0.5f, 0.5f);
        Press(0.0f);
        ASSERT_EQ(host.scores.size(), 1u) << c.toMomentAtPress;
        EXPECT_EQ(host.scores[0].a, 0);
        EXPECT_EQ(host.scores[0].b, c.grade) << c.toMomentAtPress;
        EXPECT_EQ(host.results.back().a, c.grade);
        EXPECT_EQ(host.results.back().b, 7);
        EXPECT_EQ(host.results.back().c, 42);
        // Kept until the moment, then closed as a hit.
        EXPECT_EQ(judge->TakeWindowResult(id, false), 0);
        // Steps by just the time that was left, so the clock lands on the moment itself and the
        // window closes there, without waiting for the late span.
        judge->Update(c.toMomentAtPress);
        EXPECT_EQ(judge->TakeWindowResult(id, true), 1);
        EXPECT_EQ(judge->m_hWindows->Count(), 0);
    }
}

TEST_F(JudgeFixture, APressBeforeTheEarlySpanIsIgnoredAndALaterOneJudged)
{
    // With 0.6 s to the moment and an early span of 0.5 s, the first press comes 0.1 s too soon.
    // After 0.4 s more, 0.2 s are left and the second press grades 2.
    const int32_t id = Open(ButtonPrompt(), 0.6f, 0.5f, 0.5f);
    Press(0.0f);
    EXPECT_TRUE(host.scores.empty());
    // The ignored press must not use up the early chance, or the second press could not be judged.
    EXPECT_TRUE(Front()->m_bEarlyOpen);
    judge->Update(0.4f);
    Press(0.0f);
    ASSERT_EQ(host.scores.size(), 1u);
    EXPECT_EQ(host.scores[0].b, 2);
    // Passes the moment by 0.1 s. The press already judged makes this a hit, so no late span
    // begins and no miss follows.
    judge->Update(0.3f);
    EXPECT_EQ(judge->TakeWindowResult(id, true), 1);
}

TEST_F(JudgeFixture, LatePressesGradeByTheLateSpanLeft)
{
    // The window opens at its moment, so the whole step comes off the late span of 0.5 s before
    // the press is graded: a step of 0.04 leaves 0.46. Here more time left means a better grade,
    // the reverse of the early side.
    const struct
    {
        float step;
        float left;
        int32_t grade;
    } cases[] = {{0.04f, 0.46f, 3}, {0.09f, 0.41f, 2}, {0.1f, 0.4f, 1}};
    for (const auto& c : cases)
    {
        host.scores.clear();
        const int32_t id = Open(ButtonPrompt(), 0.0f, 0.5f, 0.5f);
        host.pressed = true;
        judge->Update(c.step);
        host.pressed = false;
        ASSERT_EQ(host.scores.size(), 1u);
        EXPECT_EQ(host.scores[0].b, c.grade) << c.left;
        EXPECT_EQ(judge->TakeWindowResult(id, true), 1);
    }
    // The late-left value the third case graded is exactly 0.4.
    EXPECT_EQ(0.5f - 0.1f, 0.4f);
}

TEST_F(JudgeFixture, ALateSpanBelowZeroClosesAsAMissAndDisarmsTheHints)
{
    // A late span already below zero can't take a press, so the first step closes the window.
    const int32_t id = Open(ButtonPrompt(), 0.0f, 0.5f, -0.01f);
    judge->Update(kStep);
    EXPECT_EQ(judge->m_hWindows->Count(), 0);
    // Checked apart from the result's value, because TakeWindowResult also answers 0 for an id it
    // doesn't know; only the key proves that a miss was stored.
    EXPECT_TRUE(judge->m_hResults->ContainsKey(id));
    EXPECT_EQ(judge->TakeWindowResult(id, true), 0);
    EXPECT_EQ(host.misses, 1);
    EXPECT_EQ(host.missedAction, 7) << "the miss names the window's action";
    EXPECT_EQ(judge->m_fSincePress, 60.0f);
}

TEST_F(JudgeFixture, AnEarlyHitIgnoresFurtherPresses)
{
    // The press at 0.2 s left is the hit. The next two steps of 0.1 s bring the clock to 0.1 and
    // then to the moment, where the window closes with its single score.
    Open(ButtonPrompt(), 0.2f, 0.5f, 0.5f);
    Press(0.0f);
    Press(0.1f);
    EXPECT_EQ(host.scores.size(), 1u);
    Press(0.1f);
    EXPECT_EQ(host.scores.size(), 1u);
    EXPECT_EQ(judge->m_hWindows->Count(), 0);
}

TEST_F(JudgeFixture, ASecondWindowWaitsUntilTheFirstCloses)
{
    // Neither window has a prompt, which shows that the queue order does not depend on prompts.
    const int32_t first = Open(-1, 1.0f, 0.5f, 0.5f);
    judge->Update(0.2f);
    const int32_t second = Open(-1, 1.0f, 0.5f, 0.5f);
    EXPECT_EQ(second, first + 1);
    // First: 0.8 to the moment, then 0.5 of late span, then the miss.
    judge->Update(0.8f);
    judge->Update(0.5f);
    EXPECT_EQ(judge->m_hWindows->Count(), 2);
    // The second window's clock has not moved during the 1.3 s since it was opened.
    EXPECT_EQ(judge->m_hWindows->get_Item(1)->m_fTimeToMoment, 1.0f);
    // The late span was just used up, and this step takes it below zero, which is the miss.
    judge->Update(0.1f);
    ASSERT_EQ(judge->m_hWindows->Count(), 1);
    EXPECT_EQ(Front()->m_iId, second);
    // Still the full second: the step that closes the first window is not also charged to the
    // second, whose clock starts with the next Update.
    EXPECT_EQ(Front()->m_fTimeToMoment, 1.0f);
    judge->Update(0.25f);
    EXPECT_EQ(Front()->m_fTimeToMoment, 0.75f);
}

TEST_F(JudgeFixture, LatenessShortensTheLateSpanAndBeyondItMissesNextFrame)
{
    ActionCue cue;
    // The cue counts in frames, and 30 of them become 0.5 s. A lateness of 0.6 s uses up the 0.5 s
    // to the moment and takes the remaining 0.1 s off the late span, leaving 0.4 s.
    cue.m_iMoment = 30, cue.m_iEarly = 30, cue.m_iLate = 30;
    const int32_t within = judge->OpenActionWindow(cue, 1, 0.6f);
    EXPECT_EQ(Front()->m_fTimeToMoment, 0.0f);
    EXPECT_FLOAT_EQ(Front()->m_fLateSpan, 0.4f);
    EXPECT_FLOAT_EQ(Front()->m_fLateLeft, 0.4f);
    judge->Update(kStep);
    EXPECT_EQ(judge->m_hWindows->Count(), 1);
    // Empties the list directly, so that the next window is at the front, where Front() and the
    // clocks reach it.
    judge->m_hWindows->Clear();

    // 1.2 s of lateness exceeds the 0.5 s to the moment by 0.7 s, so the late span comes to -0.2
    // s. The window is still opened and gets an id; the next step then closes it and stores its
    // result.
    const int32_t beyond = judge->OpenActionWindow(cue, 1, 1.2f);
    EXPECT_NE(beyond, within);
    EXPECT_LT(Front()->m_fLateSpan, 0.0f);
    judge->Update(kStep);
    EXPECT_EQ(judge->m_hWindows->Count(), 0);
    EXPECT_TRUE(judge->m_hResults->ContainsKey(beyond));

    // No lateness: the cue's own frames.
    judge->OpenActionWindow(cue, 1, 0.0f);
    EXPECT_FLOAT_EQ(Front()->m_fTimeToMoment, 0.5f);
    EXPECT_FLOAT_EQ(Front()->m_fLateSpan, 0.5f);
}

TEST_F(JudgeFixture, AHeldPromptKeepsTheLateSpanAtOneFrame)
{
    const int32_t prompt = ButtonPrompt();
    // A step of 0 picks the current prompt without aging it. GetHoldState answers for the current
    // prompt, so this has to come before the hold is asked for.
    judge->UpdatePrompts(0.0f);
    ASSERT_NE(judge->m_iCurrentPrompt, -1);
    judge->SetPromptHold(prompt, 1);
    ASSERT_EQ(judge->GetHoldState(false), 1);
    // The late span of 0.05 s lasts three frames, while the loop runs 30. Without the hold the
    // window would be gone long before the loop ends.
    Open(prompt, 0.0f, 0.5f, 0.05f);
    for (int32_t i = 0; i < 30; ++i)
        judge->Update(kStep);
    ASSERT_EQ(judge->m_hWindows->Count(), 1);
    // Compared exactly, since the hold sets the remaining span to one frame rather than letting it
    // run down near that value.
    EXPECT_EQ(Front()->m_fLateLeft, 1.0f / 60.0f);
}

TEST_F(JudgeFixture, AScreenPromptHitGradesOneWithoutAPoint)
{
    const int32_t prompt = judge->ShowScreenPrompt(2, -1, 100.0f, 50.0f, 0.0f, 0.0f, 2.0f);
    // 0.1 s before the moment is closer than the 0.15 s that grades 3 on a button prompt, yet a
    // screen prompt's hit grades 1.
    Open(prompt, 0.1f, 0.5f, 0.5f);
    Press(0.0f);
    ASSERT_EQ(host.scores.size(), 1u);
    EXPECT_EQ(host.scores[0].a, 0);
    EXPECT_EQ(host.scores[0].b, 1);
    EXPECT_EQ(host.scores[0].c, 0);
    EXPECT_EQ(host.effects.size(), 2u);
    EXPECT_EQ(host.results.back().a, 1);
    // The hit takes the prompt down at once, while the window itself stays until its moment.
    EXPECT_FALSE(judge->IsPromptShown(prompt));
}

// Every hit starts the session's success cue with its view kick and no
// ramp, and a button prompt's hit rings screen effect 5 at its point;
// while the level presents in its first mode neither starts.
TEST_F(JudgeFixture, AHitStartsTheSuccessCueAndTheRingOutsideTheFirstPresentationMode)
{
    // Covers both prompt types with the mode off and on. The cue depends on the mode alone, the
    // ring on the mode and the prompt type.
    const struct
    {
        bool screenPrompt, modeA;
        size_t cues, rings;
    } cases[] = {{false, false, 1, 1}, {true, false, 1, 0}, {false, true, 0, 0}, {true, true, 0, 0}};
    for (const auto& c : cases)
    {
        host.successCues.clear(), host.screenEffects.clear();
        host.modeA = c.modeA;
        const int32_t prompt = c.screenPrompt ? judge->ShowScreenPrompt(2, -1, 100.0f, 50.0f, 0.0f, 0.0f, 2.0f) : ButtonPrompt();
        Open(prompt, 0.1f, 0.5f, 0.5f);
        Press(0.0f);
        ASSERT_FALSE(host.results.empty());
        EXPECT_EQ(host.successCues.size(), c.cues) << c.screenPrompt << c.modeA;
        for (const actiontest::Call& cue : host.successCues)
        {
            EXPECT_EQ(cue.a, 0);
            EXPECT_EQ(cue.b, -1);
        }
        EXPECT_EQ(host.screenEffects.size(), c.rings) << c.screenPrompt << c.modeA;
        for (const actiontest::Call& ring : host.screenEffects)
            EXPECT_EQ(ring.a, 5);
        // 0.2 s carries the window past its moment at 0.1 s. Reset then clears what is left, so
        // the next case finds a free prompt and an empty list.
        judge->Update(0.2f);
        judge->Reset();
    }
}

TEST_F(JudgeFixture, AnUnknownPromptClosesButShowsAndReportsNothing)
{
    // 9999 is neither a shown prompt's id nor the -1 that stands for no prompt. The press still
    // closes the window as a hit, but nothing is scored or reported.
    const int32_t id = Open(9999, 0.0f, 0.5f, 0.5f);
    Press(kStep);
    EXPECT_TRUE(host.scores.empty());
    EXPECT_TRUE(host.effects.empty());
    EXPECT_TRUE(host.results.empty());
    EXPECT_EQ(judge->TakeWindowResult(id, true), 1);
    // Taking a result with true removes it, so the same id answers 0 the second time, just as an
    // id that was never given out does.
    EXPECT_EQ(judge->TakeWindowResult(id, true), 0);
    EXPECT_EQ(judge->TakeWindowResult(-5, true), 0);
}

TEST_F(JudgeFixture, WithoutAPlayerOnlyTheClocksRun)
{
    host.player = false;
    Open(ButtonPrompt(), 0.0f, 0.5f, 0.1f);
    // The step takes the late span from 0.1 to -0.1 s. With a player this would close the window
    // as a miss; without one it stays in the list and the press is not looked at.
    Press(0.2f);
    EXPECT_TRUE(host.scores.empty());
    EXPECT_EQ(judge->m_hWindows->Count(), 1);
    EXPECT_LT(Front()->m_fLateLeft, 0.0f);
}

TEST_F(JudgeFixture, ARequiredWindowRequestsFailureOnceLessThanTMinusTheDelayIsLeft)
{
    // T is 30 frames, or 0.5 s. With a fail delay of 0.2 s the failure is due once less than 0.5 -
    // 0.2 = 0.3 s of the late span is left, some 12 or 13 steps after opening.
    host.timing.requiredFrames = 30;
    const int32_t prompt = ButtonPrompt();
    judge->UpdatePrompts(0.0f);
    judge->m_fPromptLevel = 1.0f;
    const int32_t id = Open(prompt, 0.0f, 0.5f, 0.5f, true, 0.2f);
    int32_t frames = 0;
    // The bound of 100 frames ends the loop if no failure ever comes; the ASSERT after it then
    // stops the test.
    while (host.failures.empty() && frames < 100)
    {
        const float before = judge->m_fPromptLevel;
        judge->Update(kStep);
        ++frames;
        if (host.failures.empty())
        {
            EXPECT_GE(Front()->m_fLateLeft, 0.3f);
            // While no failure is requested the level falls by 8 per second, or about 0.133 a
            // step. No floor at 0 is expected: 12 steps take it from 1 to about -0.6.
            EXPECT_FLOAT_EQ(judge->m_fPromptLevel, before - 8.0f * kStep);
        }
    }
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_LT(Front()->m_fLateLeft, 0.3f);
    // Two steps of room, because rounding decides whether the step that reaches 0.3 already counts
    // as below it.
    EXPECT_GT(Front()->m_fLateLeft, 0.3f - 2.0f * kStep);
    // The host is handed the fail delay less T, here -0.3 s.
    EXPECT_FLOAT_EQ(host.failureDelays[0], 0.2f - 0.5f);
    EXPECT_TRUE(judge->m_bFailurePending);
    EXPECT_EQ(judge->GetCurrentPromptId(), prompt);
    // The window stays, no result, and the request repeats each frame.
    judge->Update(kStep);
    EXPECT_EQ(host.failures.size(), 2u);
    EXPECT_EQ(judge->m_hWindows->Count(), 1);
    EXPECT_FALSE(judge->m_hResults->ContainsKey(id));
    // Reset ends the repeating request: it drops the window as well as the pending flag.
    judge->Reset();
    EXPECT_FALSE(judge->m_bFailurePending);
    EXPECT_EQ(judge->m_hWindows->Count(), 0);
}

TEST_F(JudgeFixture, ARequiredWindowWithAFailDelayOfTFailsOnlyBelowZero)
{
    host.timing.requiredFrames = 30;
    // A fail delay of 0.5 s equals T, so the limit is 0 and the whole late span of 0.1 s has to
    // run out. That takes about six steps, and the loop's ten go beyond it.
    Open(-1, 0.0f, 0.5f, 0.1f, true, 0.5f);
    // The host's flag holds the failure back although the span has run out; the first step after
    // it is cleared requests it.
    host.forgiven = true;
    for (int32_t i = 0; i < 10; ++i)
        judge->Update(kStep);
    EXPECT_TRUE(host.failures.empty());
    host.forgiven = false;
    judge->Update(kStep);
    EXPECT_EQ(host.failures.size(), 1u);
    EXPECT_LT(Front()->m_fLateLeft, 0.0f);
}

// With the game's timing a required window of 10 late frames and no fail
// delay, unpressed, fails only in the step after the last that leaves some
// of its late span, not at its moment; a press in that last step hits.
TEST_F(JudgeFixture, TheGamesRequiredWindowTakesAPressUntilItsLateSpanRunsOut)
{
    // Swaps the test host's timing for the default host's, so that the steps counted below come
    // from the values the game itself uses.
    host.timing = ActionJudgeHost().GetTiming();
    int32_t last = 0, failed = 0;
    int32_t id = Open(ButtonPrompt(), 30.0f * kStep, 10.0f * kStep, 10.0f * kStep, true);
    for (int32_t step = 1; step <= 60 && failed == 0; ++step)
    {
        judge->Update(kStep);
        // Failure is tested first, so that the failing step is not also counted as the last one
        // that leaves some late span.
        if (!host.failures.empty())
            failed = step;
        else if (Front()->m_fTimeToMoment < 0.0f && Front()->m_fLateLeft >= 0.0f)
            last = step;
    }
    // The moment passes in step 30 or 31, and nine or ten of the late
    // span's steps follow it.
    EXPECT_GE(last, 39);
    EXPECT_EQ(failed, last + 1);
    ASSERT_EQ(host.failures.size(), 1u);
    // The fail delay is 0 and the value reported is the delay less T, so T is 0 with this timing
    // and the limit is the end of the late span.
    EXPECT_FLOAT_EQ(host.failureDelays[0], 0.0f);
    EXPECT_FALSE(judge->m_hResults->ContainsKey(id));

    judge->Reset();
    host.failures.clear();
    id = Open(ButtonPrompt(), 30.0f * kStep, 10.0f * kStep, 10.0f * kStep, true);
    // Runs one step fewer than last, so that the press falls in the last step itself, one before
    // the step that failed above.
    for (int32_t step = 1; step < last; ++step)
        judge->Update(kStep);
    Press(kStep);
    ASSERT_EQ(host.scores.size(), 1u);
    EXPECT_EQ(host.scores[0].b, 1) << "a late press at the span's end";
    // Five steps go well past the failing step of the first run, so a window that the press had
    // left open would have requested failure by now.
    for (int32_t step = 0; step < 5; ++step)
        judge->Update(kStep);
    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(judge->TakeWindowResult(id, true), 1);
}

TEST_F(JudgeFixture, WindowIdsCountUpAndWindowsComeFromTheSharedPool)
{
    const int32_t a = Open(-1, 1.0f, 0.5f, 0.5f);
    const int32_t b = Open(-1, 1.0f, 0.5f, 0.5f);
    EXPECT_GE(a, 3000);
    EXPECT_EQ(b, a + 1);
    // Free objects are counted while both windows are in use. The pool is shared beyond this
    // judge, so the test compares counts before and after Reset rather than expecting a fixed
    // number.
    int32_t free = 0, total = 0;
    ObjectPools::GetCounts<ActionWindow>(&free, &total);
    EXPECT_GE(total, 16);
    judge->Reset();
    int32_t freeAfter = 0;
    ObjectPools::GetCounts<ActionWindow>(&freeAfter, &total);
    // Reset has to hand both windows back to the pool and not just empty the list.
    EXPECT_EQ(freeAfter, free + 2);
}
// Strikes: the target under the cursor is reported every frame; the oldest
// marked target is struck on release or once charged.
TEST_F(JudgeFixture, TheTargetUnderTheCursorIsReportedEveryFrame)
{
    judge->Update(kStep);
    host.found = true;
    judge->Update(kStep);
    host.canMark = false;
    judge->Update(kStep);
    // A report is made also when there is nothing to mark: -1 with no target found, 5 for the
    // host's target, and -1 again once that target can't be marked.
    EXPECT_EQ(host.reports, (std::vector<int32_t>{-1, 5, -1}));
}

TEST_F(JudgeFixture, AMarkedTargetWithTheAimLetGoIsStruckAfterTheLockTime)
{
    // An aim blend of 0.4 counts as let go, so neither a released button nor a charged marker is
    // needed. Only the lock time holds the strike back.
    host.firstTarget = 9, host.aimBlend = 0.4f, host.lockTime = true;
    judge->Update(kStep);
    EXPECT_TRUE(host.releasedTargets.empty());
    host.lockTime = false;
    judge->Update(kStep);
    EXPECT_EQ(host.releasedTargets, std::vector<int32_t>{9});
    ASSERT_EQ(host.scores.size(), 1u);
    EXPECT_EQ(host.scores[0].a, 1);
    EXPECT_EQ(host.scores[0].b, -1);
    EXPECT_EQ(host.shakes, 1);
    EXPECT_EQ(host.reactions, std::vector<int32_t>{1});
    host.bonus = true;
    // The host goes on naming target 9, so another Update strikes it again; with the bonus flag
    // the score's first value is 4 instead of 1.
    judge->Update(kStep);
    EXPECT_EQ(host.scores.back().a, 4);
}

TEST_F(JudgeFixture, AnEngagedAimStrikesOnlyAFullyChargedMarkerOnAnAimHit)
{
    // At a blend of 0.8 the aim is engaged and the strike needs several things at once. The steps
    // below change one of them at a time: a progress of 0.99 is too little, and 0.995 is enough
    // only in aim mode.
    host.firstTarget = 9, host.aimBlend = 0.8f, host.released = true, host.aimHit = true, host.aimMode = true;
    host.markerProgress = 0.99f;
    judge->Update(kStep);
    EXPECT_TRUE(host.releasedTargets.empty());
    host.markerProgress = 0.995f;
    host.aimMode = false;
    judge->Update(kStep);
    EXPECT_TRUE(host.releasedTargets.empty());
    host.aimMode = true;
    judge->Update(kStep);
    EXPECT_EQ(host.releasedTargets, std::vector<int32_t>{9});
    // The button still down: only the settings flag lets it strike.
    host.released = false;
    judge->Update(kStep);
    EXPECT_EQ(host.releasedTargets.size(), 1u);
    host.timing.strikeOnRelease = true;
    judge->Update(kStep);
    EXPECT_EQ(host.releasedTargets.size(), 2u);
}

TEST_F(JudgeFixture, TheStrikeEffectFollowsTheEffectChoiceAndAGoneTargetIsDropped)
{
    host.firstTarget = 9, host.aimBlend = 0.0f;
    // Choice 0 plays the named effect and leaves the strike effects empty, while choice 3 further
    // down asks for strike effect 2.
    host.timing.strikeEffectChoice = 0;
    judge->Update(kStep);
    EXPECT_EQ(host.namedEffects, 1);
    EXPECT_EQ(host.launched.size(), 1u) << "the strike's flight";
    EXPECT_TRUE(host.strikeEffects.empty());
    host.timing.strikeEffectChoice = 3;
    judge->Update(kStep);
    EXPECT_EQ(host.strikeEffects, std::vector<int32_t>{2});
    host.targetExists = false;
    judge->Update(kStep);
    EXPECT_EQ(host.droppedTargets, std::vector<int32_t>{9});
    // The counts stay at two, the strikes made while the target existed: dropping a target neither
    // releases it nor scores.
    EXPECT_EQ(host.releasedTargets.size(), 2u);
    EXPECT_EQ(host.scores.size(), 2u);
    EXPECT_EQ(host.launched.size(), 2u) << "a gone target launches nothing";
}

TEST_F(JudgeFixture, WithoutAPlayerNoStrikeRuns)
{
    host.player = false, host.firstTarget = 9;
    judge->Update(kStep);
    // Not even the report of -1 is made, unlike an Update that has a player but finds no target.
    EXPECT_TRUE(host.reports.empty());
    EXPECT_TRUE(host.releasedTargets.empty());
}
}  // namespace

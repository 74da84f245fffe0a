// The judge's prompts: which prompt a request takes, the current prompt,
// holds, fades, feedback, and one prompt's clocks, progress, sprite frames
// and loop sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/input/ActionJudge.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "tests/game/input/ActionTestHost.h"

namespace
{
using namespace Game;
using actiontest::TestHost;
using rt::Ref;

constexpr float kPromptStep = 1.0f / 60.0f;

// Tests work on two levels: through the judge, which picks a prompt for a request, and on a single
// prompt, whose Show and Update they call directly. The host supplies timing and levels and
// records sounds, effects and reactions.
struct PromptFixture : ::testing::Test
{
    TestHost host;
    Ref<ActionJudge> judge;
    void SetUp() override { judge = rt::New<ActionJudge>(&host); }
    // Takes a position in the judge's list, not a prompt id. Position 0 is the screen prompt, 1 to
    // 5 are kind 0 and 6 to 10 are kind 1; requests fill a kind from its lowest free position.
    Ref<ActionPrompt> Prompt(int32_t index) { return judge->m_hPrompts->get_Item(index); }
    int32_t CountShown(int32_t kind)
    {
        int32_t n = 0;
        // An id of -1 marks a prompt that is not in use, so the kind alone is not enough to count
        // it as shown.
        for (int32_t i = 0; i < judge->m_hPrompts->get_Count(); ++i)
            n += Prompt(i)->GetKind() == kind && Prompt(i)->GetId() != -1 ? 1 : 0;
        return n;
    }
};

TEST_F(PromptFixture, ElevenPromptsInKindOrderAndIdsFromACounter)
{
    ASSERT_EQ(judge->m_hPrompts->get_Count(), 11);
    EXPECT_EQ(Prompt(0)->GetKind(), 2);
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(Prompt(i)->GetKind(), 0);
    for (int32_t i = 6; i <= 10; ++i)
        EXPECT_EQ(Prompt(i)->GetKind(), 1);
    // Passing -1 asks for a new id. Both kinds draw from the same counter, so the request of kind
    // 1 gets the number right after the one of kind 0.
    const int32_t a = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const int32_t b = judge->ShowPrompt(1, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(b, a + 1);
    EXPECT_TRUE(judge->IsButtonPromptId(a));
    EXPECT_TRUE(judge->IsButtonPromptId(b));
    const int32_t screen = judge->ShowScreenPrompt(2, -1, 10.0f, 20.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(judge->IsButtonPromptId(screen));
    EXPECT_FALSE(judge->IsButtonPromptId(-1));
    // A kind above 2 only hands an id back.
    EXPECT_EQ(judge->ShowPrompt(3, 77, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 77);
    // This call takes only kind 2. For another kind it returns the id it was given and shows
    // nothing, just as ShowPrompt does for a kind above 2.
    EXPECT_EQ(judge->ShowScreenPrompt(0, 78, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), 78);
    EXPECT_FALSE(judge->IsPromptShown(77));
    EXPECT_FALSE(judge->IsPromptShown(78));
}

// The screen prompt's point comes in pixels from the centre and is kept as
// a share of the view, which its placement multiplies back: a point a
// quarter of the view right and a tenth down stays there on any view.
TEST_F(PromptFixture, TheScreenPromptKeepsItsPointAsAShareOfTheView)
{
    Ref<Game::ScreenMetrics> m = Game::Services::GetScreenMetrics();
    // The metrics are a shared service, so the size is kept here and put back at the end for other
    // tests. The checks in between are EXPECTs, which go on after a failure, so the restore is
    // still reached.
    const int32_t width = m->GetViewWidth(), height = m->GetViewHeight();
    m->SetViewWidth(1334);
    m->SetViewHeight(750);
    const int32_t id = judge->ShowScreenPrompt(2, -1, 333.5f, -75.0f, 0.0f, 0.0f, 1.5f);
    EXPECT_TRUE(judge->IsPromptShown(id));
    // 333.5 of 1334 pixels is 0.25 and -75 of 750 is -0.1.
    EXPECT_FLOAT_EQ(Prompt(0)->m_vScreenShare.x, 0.25f);
    EXPECT_FLOAT_EQ(Prompt(0)->m_vScreenShare.y, -0.1f);
    // Without a view it stays at the centre rather than at an endless share.
    Prompt(0)->Hide(0.0f);
    m->SetViewWidth(0);
    m->SetViewHeight(0);
    judge->ShowScreenPrompt(2, -1, 333.5f, -75.0f, 0.0f, 0.0f, 1.5f);
    EXPECT_EQ(Prompt(0)->m_vScreenShare.x, 0.0f);
    EXPECT_EQ(Prompt(0)->m_vScreenShare.y, 0.0f);
    m->SetViewWidth(width);
    m->SetViewHeight(height);
}

TEST_F(PromptFixture, ASixthButtonRequestReturnsAnIdAndShowsNothing)
{
    for (int32_t i = 0; i < 5; ++i)
        judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(CountShown(0), 5);
    // The five prompts of kind 0 are taken, and the request does not fall back on the free ones of
    // kind 1. The caller still gets a new id, and later calls must accept it as that of a prompt
    // not shown.
    const int32_t sixth = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NE(sixth, -1);
    EXPECT_FALSE(judge->IsPromptShown(sixth));
    EXPECT_FALSE(judge->IsButtonPromptId(sixth));
    EXPECT_EQ(judge->GetPromptDuration(sixth), 0.0f);
    EXPECT_EQ(judge->GetPromptTimeLeft(sixth), 0.0f);
}

TEST_F(PromptFixture, TheButtonPromptThatEndsFirstIsCurrentAndTiesKeepTheEarlier)
{
    // Duration 1.5: elapsed 0.3 and 0.7 leave 1.2 and 0.8.
    const int32_t slow = judge->ShowPrompt(0, -1, false, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f);
    const int32_t soon = judge->ShowPrompt(0, -1, false, 0.0f, 0.7f, 0.0f, 0.0f, 0.0f);
    // A step of 0 makes the choice without changing the times left that it compares.
    judge->UpdatePrompts(0.0f);
    EXPECT_EQ(judge->GetCurrentPromptId(), soon);
    EXPECT_NE(judge->GetCurrentPromptId(), slow);
    EXPECT_TRUE(judge->IsPromptActive(false));

    // The hidden current prompt no longer competes: the new pair's earlier
    // prompt wins the tie in the first pass.
    judge->Reset();
    const int32_t first = judge->ShowPrompt(0, -1, false, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    // The start delay differs, but the elapsed 0.5 s is the same, so both have 1.0 s left. The tie
    // goes to the prompt that comes first in the list.
    judge->ShowPrompt(1, -1, false, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f);
    judge->UpdatePrompts(0.0f);
    EXPECT_EQ(judge->GetCurrentPromptId(), first);
    // The reaction follows the current prompt, here the one at position 1: twice its progress,
    // capped at 1, so it is full from the halfway point on.
    EXPECT_FLOAT_EQ(host.reactionLevel, std::min(1.0f, 2.0f * Prompt(1)->GetProgress(true)));
}

TEST_F(PromptFixture, NoPromptLeftClearsTheReactionAndHidesTheFinished)
{
    // 1.2 of the 1.5 s have passed. The 0.3 s left are too few for the prompt to stay, so a step
    // of 0 is enough to hide it and leave no current prompt.
    const int32_t id = judge->ShowPrompt(0, -1, false, 0.0f, 1.2f, 0.0f, 0.0f, 0.0f);
    judge->UpdatePrompts(0.0f);
    EXPECT_EQ(judge->m_iCurrentPrompt, -1);
    EXPECT_EQ(host.reactionClears, 1);
    EXPECT_EQ(Prompt(1)->GetId(), -1);
    EXPECT_FALSE(judge->IsButtonPromptId(id));
}

TEST_F(PromptFixture, AOneFrameFadeHidesAtOnceAndASecondFadeIsIgnored)
{
    const int32_t a = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    judge->FadePromptById(a, 0.0f, 1.0f / 60.0f);
    // The prompt is already free here, with no update in between. The next request therefore takes
    // the same position, which is why the checks on b also read Prompt(1).
    EXPECT_EQ(Prompt(1)->GetId(), -1);
    const int32_t b = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    judge->FadePromptById(b, 0.2f, 0.5f);
    // Neither the shorter delay nor the longer length may replace the first fade's values, or a
    // repeated request could stretch a fade that is already running.
    judge->FadePromptById(b, 0.0f, 2.0f);
    EXPECT_EQ(Prompt(1)->m_fFadeDelay, 0.2f);
    EXPECT_EQ(Prompt(1)->m_fFadeLength, 0.5f);
    // Requests for -1 or an unknown id do nothing.
    judge->FadePromptById(-1, 0.0f, 0.0f);
    judge->HidePromptById(12345);
    EXPECT_TRUE(judge->IsPromptShown(b));
}

TEST_F(PromptFixture, HoldStateFollowsTheSessionsHoldLevel)
{
    const int32_t id = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // -1 means there is no hold to answer for: first because no prompt is current yet, and after
    // the update because the current one has not been set to hold.
    EXPECT_EQ(judge->GetHoldState(false), -1);
    judge->UpdatePrompts(0.0f);
    EXPECT_EQ(judge->GetHoldState(false), -1);
    judge->SetPromptHold(id, 0);
    // The level must be above 0.5, as 0.5 itself gives 0. A held id of -1 fits the prompt, and so
    // does its own id, while another prompt's id gives 0 even at a level of 0.6.
    const struct
    {
        float level;
        int32_t heldId;
        int32_t state;
    } cases[] = {{0.6f, -1, 1}, {0.5f, -1, 0}, {0.6f, id, 1}, {0.6f, id + 100, 0}};
    for (const auto& c : cases)
    {
        // No update runs between the cases, so the state has to be worked out from the host's
        // values at the time of the call.
        host.holdLevel = c.level, host.heldId = c.heldId;
        EXPECT_EQ(judge->GetHoldState(false), c.state) << c.level << " " << c.heldId;
    }
    host.holdLevel = 0.0f;
    EXPECT_EQ(judge->GetPromptCurveValue(), 1.0f);
    // The screen-point prompt answers for the hold while it shows.
    judge->ShowScreenPrompt(2, -1, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // With the level at 0 the button prompt answers 0. The argument true lets the shown screen
    // prompt answer instead, which gives 1.
    EXPECT_EQ(judge->GetHoldState(true), 1);
    EXPECT_EQ(judge->GetHoldState(false), 0);
}

TEST_F(PromptFixture, FeedbackPicksTheEffectByTypeAndModeAndType2SpawnsNothing)
{
    // Types 1, 3 and 4 map to 1 to 3 without a mode, 4 to 6 in mode A and 7 to 9 in mode B. With
    // both set, mode B wins: type 1 gives 7, not 4. Types 0 and 2 give -1 and no effect.
    const struct
    {
        int32_t type;
        bool modeA, modeB;
        int32_t index;
    } cases[] = {{1, false, false, 1}, {3, false, false, 2}, {4, false, false, 3}, {1, true, false, 4}, {3, true, false, 5},
                 {4, true, false, 6},  {1, true, true, 7},   {3, false, true, 8},  {4, false, true, 9}, {2, false, false, -1},
                 {0, true, true, -1}};
    for (const auto& c : cases)
    {
        host.effects.clear();
        host.modeA = c.modeA, host.modeB = c.modeB;
        EXPECT_EQ(judge->ShowFeedback(c.type, 5.0f, 6.0f), c.index) << c.type;
        EXPECT_EQ(host.effects.size(), c.index < 0 ? 0u : 1u);
    }
}

TEST_F(PromptFixture, AShowBeyondTheDurationIsFreeAtOnce)
{
    Ref<ActionPrompt> p = Prompt(1);
    // 2.0 s elapsed of a duration of 1.5 s leave -0.5 s. Such a show is not refused, but the
    // prompt counts as free straight away and its id as not shown.
    p->Show(5, false, false, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    EXPECT_LT(p->GetTimeLeft(), 0.0f);
    EXPECT_TRUE(p->IsFree());
    EXPECT_FALSE(judge->IsPromptShown(5));
}

TEST_F(PromptFixture, AnEarlyPromptStartsItsLoopAfterTheLeadAtTheOvershoot)
{
    Ref<ActionPrompt> p = Prompt(1);
    // Drops restarts recorded before this show, so that the checks below count only its own.
    host.restartTimes.clear();
    // The loop's position is 0.5 s plus the elapsed time. An elapsed time of -2 s makes that -1.5,
    // so the sound stays pending for 1.5 s instead of starting at a negative position.
    p->Show(5, false, false, 0.0f, -2.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    EXPECT_TRUE(p->m_bSoundPending);
    EXPECT_TRUE(host.restartTimes.empty());
    // 1.5 s of steps: the fifth 0.32 s step passes it by 0.1.
    for (int32_t i = 0; i < 4; ++i)
        p->Update(false, 0.32f, 1.0f);
    EXPECT_TRUE(host.restartTimes.empty());
    p->Update(false, 0.32f, 1.0f);
    ASSERT_EQ(host.restartTimes.size(), 1u);
    EXPECT_NEAR(host.restartTimes[0], 5 * 0.32f - 1.5f, 1e-5f);
    EXPECT_FALSE(p->m_bSoundPending);

    // Shown late enough: the loop starts at once at R + elapsed.
    Ref<ActionPrompt> q = Prompt(2);
    q->Show(6, false, false, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    // 0.5 + 0.25: the sound joins the loop where it would be if the prompt had been shown on time.
    EXPECT_EQ(host.restartTimes.back(), 0.75f);
}

TEST_F(PromptFixture, AHideWithAShortSoundFadeStopsTheLoopAtOnceAndALongerOneFades)
{
    Ref<ActionPrompt> p = Prompt(1);
    p->Show(5, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    host.stops.clear();
    // 0.01 s is less than a frame, so there would be nothing to hear of a fade and the loop is
    // stopped inside Hide.
    p->Hide(0.01f);
    EXPECT_EQ(host.stops.size(), 1u);
    EXPECT_FALSE(p->IsSoundFading());

    p->Show(6, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    host.stops.clear();
    // Gives the channel a volume other than 1, to show that the fade scales down from the volume
    // found at the hide: half of the 0.1 s later it is 0.4, not 0.5.
    host.volumes[size_t(p->GetLoopChannel())] = 0.8f;
    p->Hide(0.1f);
    EXPECT_TRUE(host.stops.empty());
    EXPECT_TRUE(p->IsSoundFading());
    // A hidden prompt still has to be updated until its sound has faded, because it is Update that
    // lowers the volume and finally stops the loop.
    p->Update(false, 0.05f, 1.0f);
    EXPECT_FLOAT_EQ(host.volumes[size_t(p->GetLoopChannel())], 0.4f);
    EXPECT_TRUE(host.stops.empty());
    p->Update(false, 0.06f, 1.0f);
    EXPECT_EQ(host.stops.size(), 1u);
    EXPECT_FALSE(p->IsSoundFading());
    // A prompt fading its sound is not taken by a new request.
    p->Show(7, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    p->Hide(0.1f);
    const int32_t next = judge->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The request goes to position 2. Taking position 1 would put the new prompt on a channel
    // whose old sound is still fading.
    EXPECT_EQ(Prompt(2)->GetId(), next);
}

TEST_F(PromptFixture, ScreenPromptProgressOverItsSpan)
{
    host.timing.screenLead = 0.5f;
    // The judge is built again once the timing is set, so that its prompts are made with the new
    // values. Prompts must be fetched after this, since those of the earlier judge are no longer
    // in use.
    judge = rt::New<ActionJudge>(&host);
    Ref<ActionPrompt> p = Prompt(0);
    p->Show(5, true, false, -1.0f, 0.0f, 2.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    ASSERT_EQ(p->GetDuration(), 2.5f);
    // The steps add up. The span of 2 s covers the first half of the progress, so 1 s in gives
    // 0.25 and 2 s in gives 0.5; the lead of 0.5 s covers the other half.
    const struct
    {
        float step, progress;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 0.25f}, {1.0f, 0.5f}, {0.5f, 1.0f}};
    for (const auto& c : cases)
    {
        p->Update(false, c.step, 1.0f);
        EXPECT_FLOAT_EQ(p->GetProgress(false), c.progress) << p->GetTimeLeft();
    }
    // With exactly 0 s left the prompt is still in use, so it can be drawn at full progress; it
    // becomes free only once the time is below zero.
    EXPECT_FALSE(p->IsFree());
    p->Update(false, kPromptStep, 1.0f);
    EXPECT_TRUE(p->IsFree());
}

TEST_F(PromptFixture, TheScreenPromptCrossFadesItsTwoLoopsAndClosesWithItsThirdSoundOncePerShow)
{
    // Span 2 and lead 0.5: 2.5 s left at the show, the rings (and the
    // loops) from 2.75 s left, that is at once.
    host.timing.screenLead = 0.5f;
    host.timing.screenAppear = 0.25f;
    // The judge made in SetUp has looked its sounds up already. Without this the list would hold
    // names from both judges.
    host.soundNames.clear();
    judge = rt::New<ActionJudge>(&host);
    // Only the screen prompt looks its sounds up: near, far, closing.
    ASSERT_EQ(host.soundNames, (std::vector<std::string>{"action_point_near", "action_point_far", "action_point_close"}));
    // The host's sound numbers follow the order of the lookups, counted from 1, so these depend on
    // the order checked just above.
    const int32_t near = 1, far = 2, closing = 3;
    Ref<ActionPrompt> p = Prompt(0);
    p->Show(5, true, false, -1.0f, 0.0f, 2.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    p->Update(false, 0.5f, 1.0f);
    // 2 s left, emphasis 0.5: near at 2 / 2.75 of it, far the rest.
    EXPECT_EQ(host.soundStarts[near], 1);
    EXPECT_EQ(host.soundStarts[far], 1);
    EXPECT_TRUE(host.soundLoops[near] && host.soundLoops[far]);
    EXPECT_FLOAT_EQ(host.soundVolumes[near], 2.0f / 2.75f * 0.5f);
    EXPECT_FLOAT_EQ(host.soundVolumes[far], (1.0f - 2.0f / 2.75f) * 0.5f);
    EXPECT_EQ(host.soundStarts[closing], 0);
    // Still playing: not started again; the far loop takes over.
    p->Update(false, 1.0f, 1.0f);
    // The host still reports both loops as playing, so this update only changes their volumes. At
    // 1 s left near gets about 0.36 and far about 0.64, which together make 1.
    EXPECT_EQ(host.soundStarts[near], 1);
    EXPECT_FLOAT_EQ(host.soundVolumes[near], 1.0f / 2.75f);
    EXPECT_FLOAT_EQ(host.soundVolumes[far], 1.0f - 1.0f / 2.75f);
    EXPECT_EQ(host.soundStarts[closing], 0) << "1 s left is not below 0.8 s";
    // Leaves 0.75 s, the first update below the limit of 0.8 s.
    p->Update(false, 0.25f, 1.0f);
    EXPECT_EQ(host.soundStarts[closing], 1);
    EXPECT_FALSE(host.soundLoops[closing]);
    // Done playing, it is not played again in the same show.
    host.soundPlaying[closing] = false;
    p->Update(false, 0.1f, 1.0f);
    EXPECT_EQ(host.soundStarts[closing], 1);
    // A loop that stopped on its own is started again.
    host.soundPlaying[near] = false;
    p->Update(false, 0.1f, 1.0f);
    EXPECT_EQ(host.soundStarts[near], 2);
    // The hide stops both loops; the next show closes again.
    p->Hide(0.0f);
    EXPECT_FALSE(host.soundPlaying[near]);
    EXPECT_FALSE(host.soundPlaying[far]);
    // 1.8 of the 2.5 s are already over, so 0.7 s are left and the first update is below 0.8 s.
    // The closing sound plays a second time, since a new show may play it again.
    p->Show(6, true, false, -1.0f, 1.8f, 2.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    p->Update(false, kPromptStep, 1.0f);
    EXPECT_EQ(host.soundStarts[closing], 2);
}

TEST_F(PromptFixture, ButtonPromptsLookUpNoSoundAndAHideLeavesTheScreenSoundsAlone)
{
    Ref<ActionPrompt> p = Prompt(1);
    p->Show(5, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    // Numbers 1 and 2 are the screen prompt's two loops. They are marked as playing by hand, so a
    // button prompt's hide that stopped them would show.
    host.soundPlaying[1] = host.soundPlaying[2] = true;
    p->Hide(0.0f);
    EXPECT_TRUE(host.soundPlaying[1] && host.soundPlaying[2]);
}

TEST_F(PromptFixture, ButtonProgressSelectsTheSpriteFrame)
{
    // Phases 1.0 and 0.5: progress 0.2 at 1.1 s left, 0.5 at 0.5, 0.8 at 0.2.
    const struct
    {
        float elapsed;
        int32_t frame;
        float offsetX, offsetY;
    } cases[] = {{0.4f, 0, 0.0f, 0.5f}, {1.0f, 8, 0.0f, 0.0f}, {1.3f, 15, 0.875f, 0.0f}, {1.5f, 15, 0.875f, 0.0f}};
    // Keeps the prompt in use for the cases with only 0.2 s and 0 s left, which need an update to
    // set their frame. It is set before the new judge is made.
    host.timing.reuseLimit = -1.0f;
    judge = rt::New<ActionJudge>(&host);
    Ref<ActionPrompt> p = Prompt(1);
    for (const auto& c : cases)
    {
        p->Show(5, false, false, -1.0f, c.elapsed, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
        p->Update(false, 0.0f, 1.0f);
        EXPECT_EQ(p->m_iSpriteFrame, c.frame) << c.elapsed << " progress " << p->GetProgress(false);
        EXPECT_EQ(p->m_vSpriteOffset.x, c.offsetX);
        EXPECT_EQ(p->m_vSpriteOffset.y, c.offsetY);
    }
}

TEST_F(PromptFixture, AStartDelayKeepsThePromptTransparent)
{
    Ref<ActionPrompt> p = Prompt(1);
    p->Show(5, false, false, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    const float left = p->GetTimeLeft();
    for (int32_t i = 0; i < 2; ++i)
    {
        // Two steps of 0.15 s use up the delay of 0.3 s exactly. The second one still shows
        // nothing and leaves the time as it was; only the step after it runs the prompt's clock.
        p->Update(true, 0.15f, 1.0f);
        EXPECT_EQ(p->m_fAlpha0, 0.0f);
        EXPECT_EQ(p->m_fAlpha1, 0.0f);
        EXPECT_EQ(p->GetTimeLeft(), left);
    }
    p->Update(true, 0.1f, 1.0f);
    EXPECT_GT(p->m_fAlpha1, 0.0f);
    EXPECT_LT(p->GetTimeLeft(), left);
}

TEST_F(PromptFixture, AFadeAfterADelayHalvesThenClearsTheAlpha)
{
    Ref<ActionPrompt> p = Prompt(1);
    // A start delay of -1 means no waiting, so the alpha is full from the first update and shows
    // the fade alone.
    p->Show(5, false, false, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, ZeruzEngine::Vector2(0.0f, 0.0f));
    p->StartFade(0.2f, 0.5f);
    // The first two steps use up the delay of 0.2 s with the fade still at 1. Each further 0.25 s
    // is half of the length of 0.5 s, so the value goes to 0.5 and then to 0.
    const struct
    {
        float step, fade;
    } cases[] = {{0.1f, 1.0f}, {0.1f, 1.0f}, {0.25f, 0.5f}, {0.25f, 0.0f}};
    for (const auto& c : cases)
    {
        p->Update(false, c.step, 1.0f);
        EXPECT_NEAR(p->m_fFade, c.fade, 1e-5f);
        EXPECT_NEAR(p->m_fAlpha1, c.fade, 1e-5f);
    }
    // Fully transparent but not yet free: the prompt is given up one update after the fade has
    // reached 0.
    EXPECT_FALSE(p->IsFree());
    p->Update(false, kPromptStep, 1.0f);
    EXPECT_TRUE(p->IsFree());
}

TEST_F(PromptFixture, AZeroStepRefreshChangesNoClockButTheLevel)
{
    judge->ShowPrompt(0, -1, false, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    judge->UpdatePrompts(0.1f);
    Ref<ActionPrompt> p = Prompt(1);
    const float left = p->GetTimeLeft(), lead = p->GetLead(), fade = p->m_fFadeElapsed;
    // Redraws at another level between updates. If it moved a clock, a prompt refreshed and
    // updated in one frame would run too fast.
    judge->RefreshPrompts(0.25f);
    EXPECT_EQ(p->GetTimeLeft(), left);
    EXPECT_EQ(p->GetLead(), lead);
    EXPECT_EQ(p->m_fFadeElapsed, fade);
    EXPECT_EQ(judge->m_fPromptLevel, 0.25f);
    EXPECT_FLOAT_EQ(p->m_fAlpha1, 0.25f);
    // A level above 1 is cut to 1, so a caller may pass a value beyond the range.
    judge->RefreshPrompts(3.0f);
    EXPECT_EQ(judge->m_fPromptLevel, 1.0f);
}

TEST_F(PromptFixture, ThePromptLevelFollowsTheFlowPhase)
{
    judge->Reset();
    EXPECT_EQ(judge->m_fPromptLevel, 0.0f);
    // After the 0.1 s delay the level rises 16 per second of unscaled time.
    host.unscaled = 0.05f;
    judge->UpdatePrompts(0.05f);
    judge->UpdatePrompts(0.05f);
    EXPECT_EQ(judge->m_fPromptLevel, 0.0f);
    judge->UpdatePrompts(0.05f);
    EXPECT_FLOAT_EQ(judge->m_fPromptLevel, 0.8f);
    // In phase 6 the level is set from the phase's progress, so it goes from 0.8 to 0.5 in one
    // update instead of moving at the rate of the rise.
    host.phase = 6, host.phaseProgress = 0.75f;
    judge->UpdatePrompts(0.05f);
    EXPECT_FLOAT_EQ(judge->m_fPromptLevel, 0.5f);
    host.phase = 0, host.suspended = true;
    // A suspended session drops the level to 0 at once, without a fade.
    judge->UpdatePrompts(0.05f);
    EXPECT_EQ(judge->m_fPromptLevel, 0.0f);
}

// The tilting prompt's roll: the player's up against the camera pivot's,
// about the pivot's forward axis, whatever the player's up leans along it.
TEST(ActionPromptTilt, TheRollIsThePlayersUpAgainstThePivotsAboutItsForwardAxis)
{
    using ZeruzEngine::Vector3;
    // Sine and cosine of 20 degrees, so that the leaning vectors built from them have length 1 and
    // a known angle.
    const float s = std::sin(20.0f * 3.14159265f / 180.0f), c = std::cos(20.0f * 3.14159265f / 180.0f);
    const Vector3 up(0, 1, 0), forward(0, 0, 1);
    struct Case
    {
        const char* what;
        Vector3 playerUp;
        float roll;
    };
    // The part of the player's up along the forward axis is dropped before the angle is taken: (0,
    // c, s) becomes (0, c) and gives 0. (1, 1, 0.5) becomes (1, 1) and gives -45, so the vector
    // needn't have length 1. Leaning left is positive.
    for (const Case& k : {Case{"level", Vector3(0, 1, 0), 0.0f}, Case{"leaning left 20", Vector3(-s, c, 0), 20.0f},
                          Case{"leaning right 20", Vector3(s, c, 0), -20.0f}, Case{"pitched forward only", Vector3(0, c, s), 0.0f},
                          Case{"leaning right 45 and pitched", Vector3(1, 1, 0.5f), -45.0f}})
    {
        EXPECT_NEAR(ActionJudgeHost::RollAgainst(up, forward, k.playerUp), k.roll, 1e-3f) << k.what;
    }
    // The pivot's own roll counts against the player's.
    EXPECT_NEAR(ActionJudgeHost::RollAgainst(Vector3(s, c, 0), forward, Vector3(0, 1, 0)), 20.0f, 1e-3f);
    // Without a session the default host answers no roll.
    ActionJudgeHost host;
    EXPECT_EQ(host.GetCameraRoll(), 0.0f);
}
}  // namespace

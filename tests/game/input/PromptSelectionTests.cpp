// The selection of the emphasised prompt: its cue, the reaction level it
// drives, the cue's looks, the request record and the two id counters.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/flow/GameSessionState.h"
#include "game/input/ActionJudge.h"
#include "game/scene/Curves.h"
#include "tests/game/input/ActionTestHost.h"

namespace
{
using namespace Game;
using actiontest::TestHost;
using rt::Ref;

struct SelectionFixture : ::testing::Test
{
    TestHost host;
    Ref<ActionJudge> judge;
    void SetUp() override { judge = rt::New<ActionJudge>(&host); }
    Ref<TimedAction> Prompt(int32_t index) { return judge->m_hPrompts->get_Item(index); }
    // Button prompts last 1.5 s by default: elapsed e leaves 1.5 - e.
    int32_t ShowButton(float elapsed, float lead = 0.0f) { return judge->ShowPrompt(0, -1, false, lead, elapsed, 0.0f, 0.0f, 0.0f); }
};

// The counters' first values are only visible in a fresh process: the child
// re-runs this binary and draws from the counters before anything else.
int DrawFirstIds()
{
    TestHost h;
    const int32_t request = ActionRequest::NextId();
    Ref<ActionJudge> j = rt::New<ActionJudge>(&h);
    const int32_t action = j->ShowPrompt(0, -1, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const int32_t window = j->OpenWindow(-1, false, false, 0, 0, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f);
    return request == 3000 && action == 4000 && window == 3001 ? 0 : 1;
}

TEST(SelectionIds, RequestIdsStartAt3000AndActionIdsAt4000)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DrawFirstIds()), ::testing::ExitedWithCode(0), "");
}

TEST(SelectionIds, ARequestResetsToItsDefaults)
{
    Ref<ActionRequest> r = rt::New<ActionRequest>();
    r->m_iId = 7, r->m_iPromptId = 8;
    r->m_fLateSpan = r->m_fTimeToMoment = r->m_fLateLeft = r->m_fEarlySpan = 1.0f;
    r->m_bEarlyOpen = false, r->m_bJudged = true;
    r->m_fActionTime = r->m_fFailDelay = 2.0f;
    r->m_bRequired = r->m_bFailFlag = true;
    r->m_iActionId = 9, r->m_iValue = 10;
    ActionJudge::ResetRequest(r);
    ActionJudge::ResetRequest(nullptr);
    EXPECT_EQ(r->m_iId, -1);
    EXPECT_EQ(r->m_iPromptId, -1);
    EXPECT_EQ(r->m_fLateSpan, 0.0f);
    EXPECT_EQ(r->m_fTimeToMoment, 0.0f);
    EXPECT_EQ(r->m_fLateLeft, 0.0f);
    EXPECT_EQ(r->m_fEarlySpan, 0.0f);
    EXPECT_TRUE(r->m_bEarlyOpen);
    EXPECT_FALSE(r->m_bJudged);
    EXPECT_EQ(r->m_fActionTime, 0.0f);
    EXPECT_EQ(r->m_fFailDelay, 0.0f);
    EXPECT_FALSE(r->m_bRequired);
    EXPECT_FALSE(r->m_bFailFlag);
    EXPECT_EQ(r->m_iActionId, -1);
    EXPECT_EQ(r->m_iValue, 0);
}

TEST_F(SelectionFixture, NothingShownClearsChannel20AndOpensNoCue)
{
    judge->UpdatePromptSelection(1.0f / 60.0f);
    EXPECT_EQ(judge->m_iCurrentPrompt, -1);
    EXPECT_EQ(host.reactionClears, 1);
    EXPECT_TRUE(host.cues.empty());
}

TEST_F(SelectionFixture, AChangeOfSelectionOpensCue8OnceForTheJudge)
{
    ShowButton(0.3f);
    judge->UpdatePromptSelection(0.0f);
    judge->UpdatePromptSelection(0.0f);
    ASSERT_EQ(host.cues.size(), 1u);
    EXPECT_EQ(host.cues[0].a, 8);
    EXPECT_EQ(host.cues[0].b, 1);
    // A prompt that ends sooner takes the selection and opens a second cue.
    ShowButton(0.7f);
    judge->UpdatePromptSelection(0.0f);
    EXPECT_EQ(judge->m_iCurrentPrompt, 2);
    EXPECT_EQ(host.cues.size(), 2u);
}

TEST_F(SelectionFixture, WhileTheHudIsRotatedTheSelectionChangesWithoutACue)
{
    host.hudRotated = true;
    const int32_t id = ShowButton(0.3f);
    judge->UpdatePromptSelection(0.0f);
    EXPECT_EQ(judge->GetCurrentPromptId(), id);
    EXPECT_TRUE(host.cues.empty());
}

TEST_F(SelectionFixture, TheLeadCountsWithTheTimeLeft)
{
    // 1.0 s left with no lead against 0.6 s left behind a 0.5 s lead.
    const int32_t plain = ShowButton(0.5f);
    const int32_t led = ShowButton(0.9f, 0.5f);
    EXPECT_FLOAT_EQ(Prompt(2)->GetTrailTime(), 0.5f);
    judge->UpdatePromptSelection(0.0f);
    EXPECT_EQ(judge->GetCurrentPromptId(), plain);
    EXPECT_NE(judge->GetCurrentPromptId(), led);
}

TEST_F(SelectionFixture, AFinishingSelectionWithNothingOpenBecomesNoneThatFrame)
{
    // Free once less than 0.5 s is left: 0.51 s left, then a 0.02 s step.
    ShowButton(0.99f);
    judge->UpdatePromptSelection(0.0f);
    ASSERT_EQ(judge->m_iCurrentPrompt, 1);
    EXPECT_EQ(host.reactionClears, 0);
    judge->UpdatePromptSelection(0.02f);
    EXPECT_EQ(judge->m_iCurrentPrompt, -1);
    EXPECT_EQ(host.reactionClears, 1);
    EXPECT_EQ(Prompt(1)->GetId(), -1);
}

TEST_F(SelectionFixture, ARunningTransitionLowersTheFadeBy16ASecond)
{
    host.transition = true;
    host.unscaled = 0.01f;
    judge->UpdatePromptSelection(0.01f);
    EXPECT_NEAR(judge->m_fPromptLevel, 1.0f - 0.16f, 1e-6f);
}

TEST_F(SelectionFixture, TheCueFollowsTheSelectionAndFadesInLateInFlowPhase3)
{
    Ref<ScreenCueVisual> cue = rt::New<ScreenCueVisual>();
    cue->curveAZ = ZeruzEngine::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 1.0f);
    cue->scaleBX = cue->scaleAW = 0.25f;
    cue->elapsed = 9.0f;
    // No selection: the cue is left as it is.
    judge->FillCueVisual(*cue);
    EXPECT_EQ(cue->elapsed, 9.0f);

    ShowButton(0.3f);
    judge->UpdatePromptSelection(0.0f);
    const float progress = Prompt(1)->GetProgress(false);
    host.phase = 2;
    judge->FillCueVisual(*cue);
    EXPECT_FLOAT_EQ(cue->elapsed, std::min(1.0f, 2.0f * progress) * 2.0f);
    // At the prompt's point, as a viewport point.
    const ZeruzEngine::Vector2 point = Prompt(1)->GetScreenPoint();
    EXPECT_FLOAT_EQ(cue->screenPosition.x, point.x / 200.0f + 0.5f);
    EXPECT_FLOAT_EQ(cue->screenPosition.y, point.y / 100.0f + 0.5f);
    EXPECT_EQ(cue->scaleBX, 0.25f);
    EXPECT_EQ(cue->scaleAW, 0.25f);

    host.phase = 3;
    host.phaseProgress = 0.85f;
    judge->FillCueVisual(*cue);
    EXPECT_NEAR(cue->scaleBX, 0.5f, 1e-5f);
    EXPECT_NEAR(cue->scaleAW, 0.5f, 1e-5f);
}

TEST_F(SelectionFixture, ThePromptAlphaFollowsTheFirstColourCurveAndIsOneForTheScreenPrompt)
{
    Ref<CurveRGBA> fading = rt::New<CurveRGBA>();
    fading->m_hA = ZeruzEngine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    Ref<CurveRGBA> second = rt::New<CurveRGBA>();
    second->m_hA = ZeruzEngine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f);
    for (int32_t i : {0, 1})
    {
        Prompt(i)->m_hRamps->Add(fading);
        Prompt(i)->m_hRamps->Add(second);
    }
    // 0.75 s of 1.5 s gone: half way along the curve.
    ShowButton(0.75f);
    EXPECT_NEAR(Prompt(1)->GetPromptAlpha(), 0.5f, 1e-5f);
    judge->ShowScreenPrompt(2, -1, 10.0f, 20.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Prompt(0)->GetPromptAlpha(), 1.0f);
}

TEST_F(SelectionFixture, StopSoundStopsTheLoopChannel)
{
    const int32_t channel = Prompt(1)->GetLoopChannel();
    ASSERT_NE(channel, -1);
    Prompt(1)->StopSound();
    ASSERT_FALSE(host.stops.empty());
    EXPECT_EQ(host.stops.back(), channel);
}
}  // namespace

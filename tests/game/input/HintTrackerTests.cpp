// The tutorial-hint rules over a detached save record: timers on unscaled
// time, armed hints, the chains and runs, the signed sums.
#include <gtest/gtest.h>

#include <vector>

#include "game/input/HintTracker.h"
#include "game/services/SaveData.h"

namespace
{
using namespace Game;
using rt::Ref;

// Queued hints are only recorded and the save is never marked, so the host does nothing to stop a
// second request. When a test sees one entry after further events, the tracker itself held back.
struct RecordHost : HintHost
{
    Ref<SaveData> save;
    std::vector<int32_t> queued;
    float unscaled = 0.1f;
    bool IsHintPending(int32_t hint) override { return save->IsHintPending(hint); }
    void QueueHint(int32_t hint) override { queued.push_back(hint); }
    bool IsOverlayBlockedC() override { return false; }
    float GetUnscaledDeltaTime() override { return unscaled; }
};

struct HintFixture : ::testing::Test
{
    RecordHost host;
    Ref<HintTracker> hints;
    void SetUp() override
    {
        // Both settings must be 1 before a test drives the tracker; with 17 and 18 at 0, nothing
        // is armed or asked.
        host.save = rt::New<SaveData>(true);
        host.save->SetValue(17, 1);
        host.save->SetValue(18, 1);
        hints = rt::New<HintTracker>();
        // The tracker is given the address of a fixture member. Members are destroyed in reverse
        // order, so the fixture drops its reference to the tracker before the host goes.
        hints->SetHost(&host);
    }
    // The state change comes first because it sets the level that play start arms hints for.
    void StartPlay(int32_t level)
    {
        hints->OnStateChanged(level, false);
        hints->OnPlayStart();
    }
    // Searches everything recorded since the last clear, so a test that asks twice about one hint
    // must empty the list in between.
    bool Queued(int32_t hint) { return std::find(host.queued.begin(), host.queued.end(), hint) != host.queued.end(); }
};

TEST_F(HintFixture, Hint3WaitsForHalfASecondWithoutAKind8Popup)
{
    // 0.125 is exact in binary, so the sums carry no rounding and the limit can be tested at
    // exactly 0.5.
    host.unscaled = 0.125f;
    StartPlay(2);
    ASSERT_TRUE(hints->m_bArmed3);
    // Each round adds 0.25 after the popup restarts the timer. Without that restart the 50 updates
    // would reach 6.25 seconds and ask the hint; the last round leaves 0.25 standing.
    for (int32_t i = 0; i < 25; ++i)
    {
        hints->OnKind8Popup();
        hints->Update();
        hints->Update();
    }
    EXPECT_TRUE(host.queued.empty());
    // Steps of 0.125: 0.5 exactly after the fourth is not yet enough.
    for (int32_t i = 0; i < 2; ++i)
        hints->Update();
    EXPECT_TRUE(host.queued.empty());
    hints->Update();
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0], 3);
    EXPECT_FALSE(hints->m_bArmed3);
    hints->Update();
    EXPECT_EQ(host.queued.size(), 1u);
}

TEST_F(HintFixture, Hint11DisarmsOnceShown)
{
    StartPlay(17);
    ASSERT_TRUE(hints->IsHint11Armed());
    for (int32_t i = 0; i < 4; ++i)
        hints->On2DEvent();
    EXPECT_EQ(hints->m_f2DTime, 0.0f);
    // The bound of six steps, about 0.6 seconds, ends the loop even if the hint never comes.
    for (int32_t i = 0; i < 6 && host.queued.empty(); ++i)
        hints->Update();
    EXPECT_EQ(host.queued, std::vector<int32_t>{11});
    EXPECT_FALSE(hints->IsHint11Armed());
    // Once disarmed, 2D events no longer count.
    hints->On2DEvent();
    EXPECT_EQ(hints->m_i2DCount, 4);
}

TEST_F(HintFixture, TheHint8ChainBreaksOnOtherLevelsAndKeepsThroughLevel18)
{
    auto result = [&](int32_t level, int32_t rank) {
        hints->OnStateChanged(level, false);
        hints->OnLevelResult(100, rank);
    };
    result(21, 0);
    EXPECT_TRUE(hints->m_bChainFlag);
    result(18, 1);
    EXPECT_TRUE(hints->m_bChainFlag);
    result(10, 2);
    EXPECT_TRUE(Queued(8));

    // Without this the 8 from the first chain would still be found below.
    host.queued.clear();
    result(21, 0);
    result(5, 1);
    EXPECT_FALSE(hints->m_bChainFlag);
    result(10, 2);
    EXPECT_FALSE(Queued(8));
}

TEST_F(HintFixture, ARepeatedLevelRestartsTheHint12Run)
{
    for (int32_t level = 0; level < 5; ++level)
    {
        hints->OnStateChanged(level, false);
        hints->OnLevelLeft();
    }
    EXPECT_EQ(hints->m_iDistinctCount, 5);
    // Level 3 is already among 0 to 4, so the run restarts with 3 as its first member: count 1,
    // mask 8.
    hints->OnStateChanged(3, false);
    hints->OnLevelLeft();
    EXPECT_EQ(hints->m_iDistinctCount, 1);
    EXPECT_EQ(hints->m_iLevelMask, 1 << 3);
    // Eight new levels bring the count from 1 to 9, one short; level 20 is the tenth distinct
    // level and asks the hint.
    for (int32_t level = 10; level < 18; ++level)
    {
        hints->OnStateChanged(level, false);
        hints->OnLevelLeft();
    }
    EXPECT_TRUE(host.queued.empty());
    hints->OnStateChanged(20, false);
    hints->OnLevelLeft();
    EXPECT_EQ(host.queued, std::vector<int32_t>{12});
}

TEST_F(HintFixture, SignedSumsRestartWhenTheSignTurns)
{
    const struct
    {
        // A turn of sign drops the old sum: -1 after 2 gives -1, not 1, and 2 after -2 gives 2,
        // not 0.
        int32_t value, sum;
    } steps[] = {{1, 1}, {1, 2}, {-1, -1}, {-1, -2}, {2, 2}};
    for (const auto& s : steps)
    {
        hints->OnKind7Popup(s.value);
        EXPECT_EQ(hints->m_iSwingSum, s.sum);
    }
    hints->OnStateChanged(21, false);
    hints->OnKind7Popup(1);
    // Comparing the whole list also proves that the steps before level 21 queued nothing.
    EXPECT_EQ(host.queued, std::vector<int32_t>{20});
}

// The scroll hint wants 120 steps left in a row: a step right starts the
// run again, a cleared total too, and steps past 120 ask no more.
TEST_F(HintFixture, OneHundredAndTwentyLeftStepsInARowOfferTheScrollHintOnce)
{
    for (int32_t i = 0; i < 119; ++i)
        hints->AddScroll(-1);
    hints->AddScroll(1);
    EXPECT_EQ(hints->m_iMenuSum, 1);
    for (int32_t i = 0; i < 119; ++i)
        hints->AddScroll(-1);
    // If the total survived this call, the next left step would be the 120th and ask the hint too
    // early.
    hints->ClearScrollTotal();
    for (int32_t i = 0; i < 119; ++i)
        hints->AddScroll(-1);
    EXPECT_TRUE(host.queued.empty());
    hints->AddScroll(-1);
    EXPECT_EQ(host.queued, std::vector<int32_t>{18});
    for (int32_t i = 0; i < 5; ++i)
        hints->AddScroll(-1);
    EXPECT_EQ(host.queued.size(), 1u);
}

TEST_F(HintFixture, WithTheHintSettingsOffNothingIsAskedOrArmed)
{
    host.save->SetValue(17, 0);
    host.save->SetValue(18, 0);
    const int32_t levels[] = {2, 3, 6, 17};
    for (int32_t level : levels)
    {
        StartPlay(level);
        EXPECT_FALSE(hints->m_bArmed3 || hints->m_bArmed19 || hints->m_bArmed9 || hints->m_bArmed11) << level;
    }
    hints->OnStateChanged(0, false);
    hints->OnLevelResult(0, 3);
    hints->OnMenuChoice(1, true);
    hints->OnStateChanged(21, false);
    hints->OnKind7Popup(3);
    EXPECT_TRUE(host.queued.empty());
}

TEST_F(HintFixture, AMissInLevel3DisarmsHint19)
{
    StartPlay(3);
    ASSERT_TRUE(hints->m_bArmed19);
    hints->OnKind0Popup(1);
    hints->OnActionMissed();
    // A popup after the miss must not arm the hint again; only the new start of play below does.
    hints->OnKind0Popup(1);
    hints->OnLevelResult(500, 1);
    EXPECT_FALSE(Queued(19));

    StartPlay(3);
    hints->OnKind0Popup(1);
    hints->OnLevelResult(500, 1);
    EXPECT_TRUE(Queued(19));
}

TEST_F(HintFixture, RankMinusOneNeitherShowsHint0NorCountsAsRank0)
{
    hints->OnStateChanged(4, false);
    hints->OnLevelResult(10, 0);
    EXPECT_EQ(hints->m_iReplayCount, 1);
    // The count falls back to 0 instead of rising to 2, so -1 breaks the run of rank 0 results.
    hints->OnLevelResult(10, -1);
    EXPECT_EQ(hints->m_iReplayCount, 0);
    EXPECT_FALSE(Queued(0));
    hints->OnLevelResult(10, 3);
    EXPECT_TRUE(Queued(0));
}

TEST_F(HintFixture, ASeenHintIsNotAskedAgain)
{
    host.save->SetAchievement(13, true);
    for (int32_t i = 0; i < 12; ++i)
        hints->OnFlowReturn();
    EXPECT_TRUE(host.queued.empty());
    // The counter still runs for a seen hint; only the request is held back.
    EXPECT_EQ(hints->m_iReturnCount, 12);
}
}  // namespace

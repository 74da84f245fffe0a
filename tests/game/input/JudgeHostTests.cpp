// The judge's own host over the main session: presses held back by the
// player, the hit timer a judged hit extends, the aiming state, the flow's
// presentation sequence and state, and the camera shake of a strike.
#include <gtest/gtest.h>

#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/input/ActionJudge.h"
#include "game/services/Services.h"

namespace
{
using namespace Game;

// The host is default-constructed and never handed the flow: the tests reach it through the static
// Services::m_hSession, so SetUp has to install the flow there before a case asks the host
// anything.
class JudgeHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        flow = rt::New<GameFlowController>();
        Services::m_hSession = flow;
        player = rt::New<Player>();
        flow->SetPlayerRaw(player);
        // The press test reads shot 0 without a check, so the list needs at least one entry.
        if (player->m_hShots->get_Count() == 0)
            player->m_hShots->Add(rt::New<PlayerShot>());
    }
    // The session is static and outlives the fixture; left set, it would hand this flow to the
    // next test.
    void TearDown() override { Services::m_hSession = nullptr; }
    ActionJudgeHost host;
    Ref<GameFlowController> flow;
    Ref<Player> player;
};

TEST_F(JudgeHostTest, APressCountsWhileThePlayerShowsAndItsFirstShotIsNotOut)
{
    // A press counts when (shown or defaultModel) and not shotOut: the third row passes on the
    // default model alone, while the last fails on its shot although both other flags are set.
    const struct
    {
        bool shown, defaultModel, shotOut, can;
    } cases[] = {{true, false, false, true}, {false, false, false, false}, {false, true, false, true},
                 {true, false, true, false}, {true, true, true, false}};
    for (const auto& c : cases)
    {
        player->m_bActive = c.shown;
        player->m_bDefaultModel = c.defaultModel;
        player->m_hShots->get_Item(0)->m_bActive = c.shotOut;
        EXPECT_EQ(host.CanAct(), c.can) << c.shown << c.defaultModel << c.shotOut;
    }
    // Without a controlled player nothing holds a press back.
    flow->SetPlayerRaw(nullptr);
    EXPECT_TRUE(host.CanAct());
    // The player is already null here, so this leaves the host without even a flow to ask.
    Services::m_hSession = nullptr;
    EXPECT_TRUE(host.CanAct());
}

TEST_F(JudgeHostTest, AJudgedHitExtendsThePlayersHitTimerToTheLongerTime)
{
    EXPECT_FALSE(player->IsHitTimerRunning());
    host.ExtendActionTime(0.5f);
    EXPECT_FLOAT_EQ(player->m_vTimers.x, 0.5f);
    // The longer time wins and times are not summed: 0.2 after 0.5 leaves 0.5, not 0.7.
    host.ExtendActionTime(0.2f);
    EXPECT_FLOAT_EQ(player->m_vTimers.x, 0.5f);
    host.ExtendActionTime(0.75f);
    EXPECT_FLOAT_EQ(player->m_vTimers.x, 0.75f);
    EXPECT_TRUE(player->IsHitTimerRunning());
}

TEST_F(JudgeHostTest, TheSettledAimPoseIsTheAimingState)
{
    // Only pose 1 counts as aiming; the poses on either side of it do not.
    const struct
    {
        int32_t pose;
        bool aiming;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases)
    {
        player->m_iPoseState = c.pose;
        EXPECT_EQ(host.IsAimMode(), c.aiming) << c.pose;
    }
    flow->SetPlayerRaw(nullptr);
    EXPECT_FALSE(host.IsAimMode());
}

TEST_F(JudgeHostTest, TheFlowsPresentationSequenceAndStateAnswerForTheFlow)
{
    // Mode 0 is a running sequence too; -1 alone means none.
    for (const int32_t mode : {-1, 0, 1, 2, 3})
    {
        flow->m_iIntroMode = mode;
        EXPECT_EQ(host.IsInTransition(), mode != -1) << mode;
    }
    flow->m_iState = 3;
    EXPECT_EQ(host.GetFlowPhase(), 3);
    // The loop leaves mode 3 set, so a running sequence by itself does not suspend; the pause flag
    // does.
    EXPECT_FALSE(host.IsSuspended());
    flow->m_bPaused = true;
    EXPECT_TRUE(host.IsSuspended());
}

TEST_F(JudgeHostTest, AStrikesCameraShakeStartsOnTheSession)
{
    // Compared with the count beforehand, so the flow's starting number does not matter.
    const int32_t before = flow->GetCameraShakeCount();
    host.AddCameraShake(0.2f, 0.05f);
    EXPECT_EQ(flow->GetCameraShakeCount(), before + 1);
}
}  // namespace

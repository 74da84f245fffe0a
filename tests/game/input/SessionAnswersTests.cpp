// The game's own input session over the main session: the held prompt, its
// curve and its point and the player's ring meter, as the input service and
// the touch reader read them.  No test session stands in: the answers come
// from the flow, its action judge and its player.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/character/Character.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "game/input/InputKitManager.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "platform/controller/GameController.h"
#include "platform/inputkit/InputKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/input/InputTestSupport.h"

namespace
{
using namespace Game;

const char* const kPadActions =
    "action 0 Horizontal axis\n"
    "bind 0 pad left-stick-x\n"
    "action 10 Jump.Play\n"
    "bind 10 pad a\n"
    "action 11 Duck.Play\n"
    "bind 11 pad b\n";

class SessionAnswersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InputSession::Set(nullptr);
        m_ScreenWidth = ZeruzEngine::Screen::get_width();
        m_ScreenHeight = ZeruzEngine::Screen::get_height();
        gametest::SetScreenSize(1920, 1080);
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        m->SetScreenWidth(1920), m->SetScreenHeight(1080), m->SetViewWidth(1920), m->SetViewHeight(1080);
        flow = rt::New<GameFlowController>();
        Services::m_hSession = flow;
        judge = flow->Judge();
        input = rt::New<GameInput>();
        Services::m_hInput = input;
    }
    void TearDown() override
    {
        Services::m_hInput = nullptr;
        Services::m_hSession = nullptr;
        // The screen as the case found it: other cases measure a new
        // process's screen.
        gametest::SetScreenSize(m_ScreenWidth, m_ScreenHeight);
    }
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
    // A screen prompt a second long, 100 px right of and 50 px above the
    // centre.
    int32_t ShowScreenPrompt() { return flow->ShowScreenPrompt(2, 0, 0, 60, -1, 100.0f, -50.0f); }

    Ref<GameFlowController> flow;
    Ref<ActionJudge> judge;
    Ref<GameInput> input;
};

// Touch controls on (scheme 3): a finger held anywhere holds the action
// while a prompt is open, and the reader keeps the prompt's screen point.
TEST_F(SessionAnswersTest, AHeldTouchCountsAsTheHeldActionWhileAPromptIsOpen)
{
    std::vector<inputtest::Finger> fingers{{1, 400, 300}};
    Ref<inputtest::ScriptedDragInput> reader = rt::New<inputtest::ScriptedDragInput>();
    reader->fingers = &fingers;
    input->m_hTouch = reader;
    Services::GetSaveData()->SetValue(2, 3);
    reader->Update(1.0f / 60.0f);
    reader->Update(1.0f / 60.0f);
    ASSERT_EQ(reader->GetPhase(), 2);
    EXPECT_FALSE(input->IsLastActionHeld());  // no prompt yet

    ShowScreenPrompt();
    ASSERT_TRUE(judge->IsPromptActive(true));
    EXPECT_TRUE(input->IsLastActionHeld());
    ZeruzEngine::Vector2 at;
    ASSERT_TRUE(flow->TryGetPromptPosition(&at));
    EXPECT_FLOAT_EQ(reader->m_vPromptPoint.x, at.x);
    EXPECT_FLOAT_EQ(reader->m_vPromptPoint.y, at.y);
    // The point is in screen pixels: the offset from the centre plus half
    // the screen.
    EXPECT_FLOAT_EQ(at.x, 960.0f + 100.0f);
    EXPECT_FLOAT_EQ(at.y, 540.0f - 50.0f);

    // Other schemes leave the touch out.
    Services::GetSaveData()->SetValue(2, 0);
    EXPECT_FALSE(input->IsLastActionHeld());
}

// The ring's meter is the controlled player's shot charge, locked while a
// refill still owes shots.
TEST_F(SessionAnswersTest, TheRingMeterReadsThePlayersChargeAndRefill)
{
    InputSession* s = InputSession::Get();
    EXPECT_EQ(s->GetMeterCount(), 0);
    EXPECT_FALSE(s->IsMeterLocked());
    Ref<Player> player = rt::New<Player>();
    flow->SetPlayerRaw(player);
    player->m_iCharge = 12;
    player->m_iRefillNeeded = 2;
    EXPECT_EQ(s->GetMeterCount(), 12);
    EXPECT_FLOAT_EQ(s->GetMeterShare(), 20.0f / 32.0f);
    EXPECT_TRUE(s->IsMeterLocked());
    player->m_iRefillNeeded = 0;
    EXPECT_FALSE(s->IsMeterLocked());
}

class SessionRumbleTest : public SessionAnswersTest
{
protected:
    void SetUp() override
    {
        gc::SetControllerSource(gc::ControllerSource::kAttached);
        ASSERT_TRUE(InputKitManager::StartKit(kPadActions));
        SessionAnswersTest::SetUp();
        input->WireKit(inputkit::Kit::Instance());
        Services::GetSaveData()->SetValue(1, 1);
        Ref<ReactionTable> r = Services::GetReactions();
        for (int i = 0; i < ReactionTable::kGains; ++i)
            (*r->m_hGainA)[i] = (*r->m_hGainB)[i] = 1.0f;
        r->SetRumbleLevels(0.5f, 0.5f, 0.0f, 0.0f);
        pad = std::make_shared<gc::GCController>(gc::GCProfileKind::kExtended, "Pad", true, false);
        gc::AttachController(pad);
        Frame();
        pad->profile()->buttonB().SetValue(1.0f);
        Frame();
        pad->profile()->buttonB().SetValue(0.0f);
        Frame();
        pad->ClearHapticLog();
    }
    void TearDown() override
    {
        Services::GetReactions()->ClearRumble();
        gc::DetachController(pad);
        inputkit::Kit::Stop();
        gc::SetControllerSource(gc::ControllerSource::kNone);
        SessionAnswersTest::TearDown();
    }
    void Frame() { inputkit::Kit::Instance()->Update(1.0f / 60.0f); }
    std::shared_ptr<gc::GCController> pad;
};

// While the prompt holds the action, both motors follow its curve: the
// screen prompt's curve here, at 0.25 throughout.
TEST_F(SessionRumbleTest, ThePadsVibrationFollowsTheHeldPromptsCurve)
{
    judge->m_hScreenCurve = ZeruzEngine::AnimationCurve::Linear(0.0f, 0.25f, 1.0f, 0.25f);
    input->TickRumble();
    ASSERT_FALSE(pad->hapticLog().empty());
    EXPECT_FLOAT_EQ(pad->hapticLog().back().low, 0.5f);

    ShowScreenPrompt();
    ASSERT_TRUE(InputSession::Get()->IsActionHeld());
    EXPECT_FLOAT_EQ(InputSession::Get()->GetActionCurveValue(), 0.25f);
    pad->ClearHapticLog();
    input->TickRumble();
    ASSERT_FALSE(pad->hapticLog().empty());
    EXPECT_FLOAT_EQ(pad->hapticLog().back().low, 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(pad->hapticLog().back().high, 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(input->m_fMotorLow, 0.125f);
}
}  // namespace

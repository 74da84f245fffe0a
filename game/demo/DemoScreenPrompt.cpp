/*
 * Starts one button prompt through the flow at a set level frame, then follows it by its handle
 * and logs it until the flow lets it go. The handle is also the state: -1 means not started, 0 or
 * more is the prompt being followed, and -2 means the start gave no prompt. LateUpdate does one
 * step of this per frame and reads the flow, the judge and the score system without owning them.
 */
#include "game/demo/DemoScreenPrompt.h"

#include "game/demo/DemoLog.h"
#include "game/flow/FlowRecords.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/input/ActionJudge.h"
#include "game/input/InputSession.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoScreenPrompt::LateUpdate()
{
    LevelRunner* r = runner.Get();
    // The cast gives null when the session is not a full game flow, and the script then does
    // nothing.
    GameFlowController* flow = rt::Cast<GameFlowController>(Ref<GameSessionState>(Services::GetSession(false))).Get();
    if (r == nullptr || flow == nullptr)
        return;
    const int32_t frame = static_cast<int32_t>(Z::Time::get_frameCount());
    const float level = r->GetLevelTime(false);
    // Comes before the checks on the judge and the handle, so the roll is logged on every frame,
    // before, during and after the prompt.
    if (m_bLogRoll)
    {
        // The roll a tilting prompt turns its lift by.
        ActionJudgeHost host;
        DemoLogF(kScreenPromptLogPrefix, "roll frame=%d level=%.9g roll=%.9g", static_cast<int>(frame), DemoLogNumber(level), DemoLogNumber(host.GetCameraRoll()));
    }
    if (flow->m_hActionJudge == nullptr)
        return;
    if (m_iHandle == -1)
    {
        // Level seconds become the nearest frame at 60 a second: 2.5 s gives 150, and 2.49 s gives
        // 149.4, which rounds to 149.
        const int32_t levelFrame = static_cast<int32_t>(level * 60.0f + 0.5f);
        // A comparison by order, not equality, so the prompt still starts when a slow frame skips
        // the exact number.
        if (levelFrame < m_iStartFrame)
            return;
        Ref<ButtonPromptDef> prompt = rt::New<ButtonPromptDef>();
        prompt->m_iWindowFrame = m_iWindowFrame;
        prompt->m_bRelative = true;
        prompt->m_fRelativeX = m_fRelativeX;
        prompt->m_fRelativeY = m_fRelativeY;
        prompt->m_iTargetKind = 2;
        flow->StartPrompt(prompt, levelFrame, -1, -1);
        // The handle is read back from the flow, and later frames compare against this copy.
        m_iHandle = flow->m_iPromptHandle;
        DemoLogF(kScreenPromptLogPrefix, "started frame=%d level=%.9g from=%d handle=%d open=%d", static_cast<int>(frame), DemoLogNumber(level),
                 static_cast<int>(levelFrame), static_cast<int>(m_iHandle), flow->IsPromptOpen() ? 1 : 0);
        // Without this change of value the next frame would try to start the prompt again.
        if (m_iHandle == -1)
            m_iHandle = -2;
    }
    if (m_iHandle < 0)
        return;
    const int32_t score = flow->m_hScoreSystem != nullptr ? flow->m_hScoreSystem->GetScore() : -1;
    // The flow ends its prompt (and leaves its marker) the frame after the
    // judge's window closes.
    if (flow->m_iPromptHandle != m_iHandle)
    {
        // The flag keeps this to one line, though the branch is taken on every later frame.
        if (!m_bEnded)
            DemoLogF(kScreenPromptLogPrefix, "ended frame=%d level=%.9g score=%d", static_cast<int>(frame), DemoLogNumber(level), static_cast<int>(score));
        m_bEnded = true;
        return;
    }
    ActionJudge* judge = flow->m_hActionJudge.Get();
    for (int32_t i = 0; i < judge->m_hPrompts->get_Count(); ++i)
    {
        ActionPrompt* p = judge->m_hPrompts->get_Item(i).Get();
        // The judge may hold other prompts or empty entries; only this script's own is logged, and
        // only while it is shown.
        if (p == nullptr || p->GetId() != m_iHandle || !judge->IsPromptShown(m_iHandle))
            continue;
        const Z::Vector2 point = p->GetScreenPoint();
        // And what the input service reads of it through the session: the
        // held action and the curve that scales the pad's vibration.
        InputSession* session = InputSession::Get();
        DemoLogF(kScreenPromptLogPrefix, "shown frame=%d level=%.9g kind=%d point=%.9g,%.9g left=%.9g presses=%d committed=%d score=%d held=%d curve=%.9g",
                 static_cast<int>(frame), DemoLogNumber(level), static_cast<int>(p->GetKind()), DemoLogNumber(point.x), DemoLogNumber(point.y),
                 DemoLogNumber(p->GetTimeLeft()), static_cast<int>(flow->m_iPromptPresses), flow->m_bPromptCommitted ? 1 : 0, static_cast<int>(score),
                 session->IsActionHeld() ? 1 : 0, DemoLogNumber(session->GetActionCurveValue()));
    }
}
}  // namespace Game

void Game::DemoScreenPrompt::rt_Describe(rt::ClassBuilder<DemoScreenPrompt>& b)
{
    b.Ctor<&DemoScreenPrompt::Ctor>()
        .Field("runner", &DemoScreenPrompt::runner)
        .Field("m_iStartFrame", &DemoScreenPrompt::m_iStartFrame)
        .Field("m_iWindowFrame", &DemoScreenPrompt::m_iWindowFrame)
        .Field("m_fRelativeX", &DemoScreenPrompt::m_fRelativeX)
        .Field("m_fRelativeY", &DemoScreenPrompt::m_fRelativeY)
        .Field("m_bLogRoll", &DemoScreenPrompt::m_bLogRoll)
        .Field("m_iHandle", &DemoScreenPrompt::m_iHandle, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bEnded", &DemoScreenPrompt::m_bEnded, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoScreenPrompt::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoScreenPrompt)

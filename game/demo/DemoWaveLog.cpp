/*
 * LateUpdate reads the session's two wave arrays and the judge's current prompt and turns them
 * into log lines; it changes nothing in the session. Floats are printed with nine significant
 * digits, enough to recover the exact float from the text. Without a session or its first array it
 * returns early, and the prompt is then not logged either.
 */
#include "game/demo/DemoWaveLog.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/input/ActionJudge.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoWaveLog::LateUpdate()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr || session->m_hWaveParamsA == nullptr)
        return;
    LevelRunner* r = session->m_hRunner.Get();
    for (int32_t k = 0; k < session->m_hWaveParamsA->get_Length(); ++k)
    {
        // Both arrays share the index k but only the first one's length bounds the loop, so the
        // second must be at least as long.
        const Z::Vector4 a = (*session->m_hWaveParamsA)[k], b = (*session->m_hWaveParamsB)[k];
        // The first vector alone decides whether an entry is in use: a=(0,0,0,0) with b=(1,0,0,0)
        // logs nothing.
        if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f && a.w == 0.0f)
            continue;
        DemoLogF(kWaveLogPrefix, "drawn frame=%d level=%.9g entry=%d a=%.9g,%.9g,%.9g,%.9g b=%.9g,%.9g,%.9g,%.9g",
                 static_cast<int>(Z::Time::get_frameCount()), DemoLogNumber(r != nullptr ? r->GetLevelTime(false) : -1.0f), static_cast<int>(k),
                 DemoLogNumber(a.x), DemoLogNumber(a.y), DemoLogNumber(a.z), DemoLogNumber(a.w), DemoLogNumber(b.x), DemoLogNumber(b.y), DemoLogNumber(b.z),
                 DemoLogNumber(b.w));
    }
    // The timed-action prompt a cue may follow: the judge's current one,
    // its point in pixels from the screen's centre and its progress.
    GameFlowController* flow = rt::Cast<GameFlowController>(session).Get();
    // A session that is not a GameFlowController, or has no judge, leaves current at -1, which the
    // range test below turns into no prompt. With three prompts, indices 0 to 2 pass and 3 does
    // not.
    ActionJudge* judge = flow != nullptr ? flow->m_hActionJudge.Get() : nullptr;
    const int32_t current = judge != nullptr ? judge->m_iCurrentPrompt : -1;
    if (Ref<ActionPrompt> p = current >= 0 && current < judge->m_hPrompts->get_Count() ? judge->m_hPrompts->get_Item(current) : nullptr; p != nullptr)
    {
        const Z::Vector2 point = p->GetScreenPoint();
        DemoLogF(kWaveLogPrefix, "prompt frame=%d id=%d kind=%d point=%.9g,%.9g progress=%.9g", static_cast<int>(Z::Time::get_frameCount()),
                 static_cast<int>(p->GetId()), static_cast<int>(p->GetKind()), DemoLogNumber(point.x), DemoLogNumber(point.y),
                 DemoLogNumber(p->GetProgress(false)));
    }
}
}  // namespace Game

void Game::DemoWaveLog::rt_Describe(rt::ClassBuilder<DemoWaveLog>& b)
{
    b.Method<&DemoWaveLog::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoWaveLog)

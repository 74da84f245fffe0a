// The main session's timed-action operations: each goes to the action
// judge, with the level code's frame counts made seconds.
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/input/ActionJudge.h"

namespace Game
{
int32_t GameFlowController::OpenActionWindow(const ActionCue& cue, int32_t actionId, float lateness)
{
    return m_hActionJudge->OpenActionWindow(cue, actionId, lateness);
}

bool GameFlowController::IsButtonPromptId(int32_t id) { return m_hActionJudge->IsButtonPromptId(id); }

int32_t GameFlowController::TakeActionResult(int32_t windowId, bool remove) { return m_hActionJudge->TakeWindowResult(windowId, remove); }

int32_t GameFlowController::ShowActionPrompt(int32_t kind, int32_t startFrames, int32_t elapsedFrames, int32_t spanFrames, int32_t id,
                                             bool tilt, float offsetX, float offsetY)
{
    return m_hActionJudge->ShowPrompt(kind, id, tilt, FrameTime::ToSeconds(startFrames), FrameTime::ToSeconds(elapsedFrames),
                                      FrameTime::ToSeconds(spanFrames), offsetX, offsetY);
}

int32_t GameFlowController::ShowScreenPrompt(int32_t kind, int32_t startFrames, int32_t elapsedFrames, int32_t spanFrames, int32_t id,
                                             float x, float y)
{
    return m_hActionJudge->ShowScreenPrompt(kind, id, x, y, FrameTime::ToSeconds(startFrames), FrameTime::ToSeconds(elapsedFrames),
                                            FrameTime::ToSeconds(spanFrames));
}

void GameFlowController::SetPromptHold(int32_t id, int32_t hold) { m_hActionJudge->SetPromptHold(id, hold); }

void GameFlowController::FadeActionPrompt(int32_t id, int32_t delayFrames, int32_t lengthFrames)
{
    m_hActionJudge->FadePromptById(id, FrameTime::ToSeconds(delayFrames), FrameTime::ToSeconds(lengthFrames));
}

bool GameFlowController::IsActionPromptActive(bool withScreenPrompt) { return m_hActionJudge->IsPromptActive(withScreenPrompt); }

float GameFlowController::GetActionProgress(bool withScreenPrompt) { return m_hActionJudge->GetCurrentProgress(withScreenPrompt); }

bool GameFlowController::IsActionHeld() { return m_hActionJudge->GetHoldState(true) == 1; }

float GameFlowController::GetActionCurveValue() { return m_hActionJudge->GetPromptCurveValue(); }

bool GameFlowController::TryGetPromptPosition(ZeruzEngine::Vector2* point) { return m_hActionJudge->TryGetPromptPoint(point); }

int32_t GameFlowController::ShowActionFeedback(int32_t type, float x, float y) { return m_hActionJudge->ShowFeedback(type, x, y); }
}  // namespace Game

// The main session's timed-action operations: each goes to the action
// judge, with the level code's frame counts made seconds.
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/input/ActionJudge.h"

namespace Game
{
// The forwards below all reach the judge through this call, so none of them tests for null. A
// judge made here is kept in m_hActionJudge, so later calls work on the same windows and prompts.
// Code that reads m_hActionJudge directly, as IsPromptOpen does, never causes one to be made.
Ref<ActionJudge> GameFlowController::Judge()
{
    // A level run without the flow's set-up (no front end) still judges
    // its timed actions: the judge is then made on first use.
    if (m_hActionJudge == nullptr)
        m_hActionJudge = rt::New<ActionJudge>();
    return m_hActionJudge;
}

int32_t GameFlowController::OpenActionWindow(const ActionCue& cue, int32_t actionId, float lateness)
{
    return Judge()->OpenActionWindow(cue, actionId, lateness);
}

bool GameFlowController::IsButtonPromptId(int32_t id) { return Judge()->IsButtonPromptId(id); }

int32_t GameFlowController::TakeActionResult(int32_t windowId, bool remove) { return Judge()->TakeWindowResult(windowId, remove); }

int32_t GameFlowController::ShowActionPrompt(int32_t kind, int32_t startFrames, int32_t elapsedFrames, int32_t spanFrames, int32_t id,
                                             bool tilt, float offsetX, float offsetY)
{
    // The judge takes its arguments in another order: id and tilt come before the three times.
    // Only the frame counts are converted; at 60 frames per second a span of 90 becomes 1.5 s. The
    // offsets pass unchanged.
    return Judge()->ShowPrompt(kind, id, tilt, FrameTime::ToSeconds(startFrames), FrameTime::ToSeconds(elapsedFrames),
                                      FrameTime::ToSeconds(spanFrames), offsetX, offsetY);
}

int32_t GameFlowController::ShowScreenPrompt(int32_t kind, int32_t startFrames, int32_t elapsedFrames, int32_t spanFrames, int32_t id,
                                             float x, float y)
{
    return Judge()->ShowScreenPrompt(kind, id, x, y, FrameTime::ToSeconds(startFrames), FrameTime::ToSeconds(elapsedFrames),
                                            FrameTime::ToSeconds(spanFrames));
}

void GameFlowController::SetPromptHold(int32_t id, int32_t hold) { Judge()->SetPromptHold(id, hold); }

void GameFlowController::FadeActionPrompt(int32_t id, int32_t delayFrames, int32_t lengthFrames)
{
    // Both counts are frames here. UpdatePrompt calls the judge's FadePromptById itself, because
    // the time it passes is already in seconds.
    Judge()->FadePromptById(id, FrameTime::ToSeconds(delayFrames), FrameTime::ToSeconds(lengthFrames));
}

bool GameFlowController::IsActionPromptActive(bool withScreenPrompt) { return Judge()->IsPromptActive(withScreenPrompt); }

float GameFlowController::GetActionProgress(bool withScreenPrompt) { return Judge()->GetCurrentProgress(withScreenPrompt); }

// The hold state is a number, and only the value 1 counts as held; any other answer reads as
// false.
bool GameFlowController::IsActionHeld() { return Judge()->GetHoldState(true) == 1; }

float GameFlowController::GetActionCurveValue() { return Judge()->GetPromptCurveValue(); }

bool GameFlowController::TryGetPromptPosition(ZeruzEngine::Vector2* point) { return Judge()->TryGetPromptPoint(point); }

int32_t GameFlowController::ShowActionFeedback(int32_t type, float x, float y) { return Judge()->ShowFeedback(type, x, y); }
}  // namespace Game

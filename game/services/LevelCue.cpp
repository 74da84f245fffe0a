/*
 * Runs one cue as a small state machine held in m_fElapsed: up to the duration the cue is running
 * and Update moves the layer weight along, above it the cue is idle. While idle, Update looks in
 * turn for a pending trigger, the start window and, for a timed action, the session's result, each
 * of which leads to Fire. Update expects one call a frame with the level time, and Reset belongs
 * after a seek.
 */
#include "game/services/LevelCue.h"

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/ActionJudge.h"
#include "game/levelobjects/LevelEventParams.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void LevelCue::Ctor(Ref<LevelRunner> runner, int32_t id, Ref<System::String> name, float duration, bool triggerOnly, float start, float window)
{
    m_hRunner = runner;
    m_iId = id;
    m_hName = name != nullptr ? name : rt::NewString("");
    // No frame has the number -1, so a cue that never fired does not count as fired in frame 0.
    m_iLastFrame = -1;
    m_fCueDuration = duration;
    // kIdle is the largest float, so IsRunning stays false until Fire sets the time to 0.
    m_fElapsed = kIdle;
    m_bTriggerOnly = triggerOnly;
    m_fStart = start;
    m_fWindow = window;
    m_iHandle = -1;
    m_iLayer = -1;
}

void LevelCue::SetLayer(Ref<Z::Animator> animator, int32_t layer, Ref<Z::AnimationCurve> curve)
{
    m_hAnimator = animator;
    m_iLayer = layer;
    m_hWeightCurve = curve != nullptr && curve->get_length() > 0 ? curve : nullptr;
}

void LevelCue::AddFired(Ref<LevelCueHandler> handler)
{
    m_hFired = static_cast<LevelCueHandler*>(Z::Delegates::Combine(m_hFired.Get(), handler.Get()));
}

bool LevelCue::FiredThisFrame()
{
    return m_iLastFrame == Z::Time::get_frameCount();
}

void LevelCue::SetLayerWeight(float weight)
{
    if (m_iLayer != -1 && m_hAnimator != nullptr)
        m_hAnimator->SetLayerWeight(m_iLayer, weight);
}

// The state is set before the event is raised: a handler that calls Trigger finds the cue already
// fired this frame, so it cannot fire it again from inside its own event.
void LevelCue::Fire()
{
    m_iCount += 1;
    m_bPending = false;
    m_fElapsed = 0.0f;
    m_iLastFrame = Z::Time::get_frameCount();
    if (m_iLayer != -1)
        SetLayerWeight(m_hWeightCurve != nullptr ? m_hWeightCurve->Evaluate(0.0f) : 1.0f);
    if (m_hFired != nullptr)
        m_hFired->Invoke();
}

void LevelCue::Trigger()
{
    if (IsRunning() || m_bTriggerOnly)
    {
        // A trigger from the running state restarts the cue, once a frame.
        if (!FiredThisFrame())
            Fire();
        return;
    }
    // An idle cue waits for its next Update to fire, while a trigger-only cue has already fired
    // above, at once.
    m_bPending = true;
}

void LevelCue::Update(float deltaTime, float levelTime)
{
    if (IsRunning())
    {
        // The firing frame adds no time, so the curve's value at 0 holds for that frame.
        if (FiredThisFrame())
            return;
        // With a duration of 0.5 and steps of 0.2, the weight follows the curve at 0.2 and 0.4,
        // then drops to 0 at 0.6.
        m_fElapsed += deltaTime;
        if (m_fElapsed > m_fCueDuration)
            SetLayerWeight(0.0f);
        else if (m_hWeightCurve != nullptr)
            SetLayerWeight(m_hWeightCurve->Evaluate(m_fElapsed));
        return;
    }
    if (m_bPending)
    {
        Fire();
        return;
    }
    // Both ends count: a start of 2.0 with a window of 0.5 is open from 2.0 to 2.5.
    const bool open = !m_bPassed && !m_bTriggerOnly && m_fStart <= levelTime && levelTime <= m_fStart + m_fWindow;
    // A window not yet opened has nothing to ask the session until its
    // time comes: most cues of a frame stop here.
    if (m_iHandle == -1 && !open)
        return;
    if (m_hDefinition == nullptr)
    {
        // The window fires the cue once: a cue left without a prompt has a
        // window to the level's end, and would otherwise fire again each
        // time its run ends.  A seek reset decides it afresh.
        if (open)
        {
            m_bPassed = true;
            Fire();
        }
        return;
    }
    Ref<TimedActionParams> action = rt::Cast<TimedActionParams>(m_hDefinition);
    if (action == nullptr || m_hRunner == nullptr)
        return;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    if (m_iHandle == -1)
    {
        // The window opens once the session shows the action's prompt; the
        // time the cue already waited counts as lateness.
        if (!open || !session->IsButtonPromptId(action->m_iPromptId))
            return;
        ActionCue cue;
        cue.m_iMoment = action->m_iFramesA;
        cue.m_iEarly = action->m_iFramesB;
        cue.m_iLate = action->m_iFramesC;
        cue.m_iPromptId = action->m_iPromptId;
        cue.m_iValue = action->m_iValueA;
        // For a start of 2.0 and a prompt first seen at 2.1, the lateness passed is 0.1.
        m_iHandle = session->OpenActionWindow(cue, m_iId, levelTime - m_fStart);
        return;
    }
    // An open handle is polled even after the start window has closed, as the result may come
    // later.
    if (session->TakeActionResult(m_iHandle, true) == 1)
        Fire();
}

// Besides clearing the run, this decides whether the window is already behind. Without a
// definition, a seek into the start's own frame still lets the cue fire, while a seek to 3.0 with
// a start of 2.0 marks it passed.
void LevelCue::Reset(float levelTime)
{
    m_iCount = 0;
    m_iLastFrame = -1;
    m_bPending = false;
    m_fElapsed = kIdle;
    if (m_iLayer != -1)
        SetLayerWeight(0.0f);
    m_iHandle = -1;
    if (Ref<TimedActionParams> action = rt::Cast<TimedActionParams>(m_hDefinition); action != nullptr)
        m_bPassed = m_fStart + FrameTime::ToSeconds(action->m_iFramesA + action->m_iFramesB) <= levelTime;
    else if (m_hDefinition == nullptr && !m_bTriggerOnly)
        m_bPassed = FrameTime::ToFrames(levelTime) != FrameTime::ToFrames(m_fStart) && m_fStart < levelTime;
}
}  // namespace Game

void Game::LevelCue::rt_Describe(rt::ClassBuilder<LevelCue>& b)
{
    b.Field("m_iId", &LevelCue::m_iId)
        .Field("m_hName", &LevelCue::m_hName)
        .Field("m_iCount", &LevelCue::m_iCount)
        .Field("m_iLastFrame", &LevelCue::m_iLastFrame)
        .Field("m_fCueDuration", &LevelCue::m_fCueDuration)
        .Field("m_fElapsed", &LevelCue::m_fElapsed)
        .Field("m_bTriggerOnly", &LevelCue::m_bTriggerOnly)
        .Field("m_bPassed", &LevelCue::m_bPassed)
        .Field("m_bPending", &LevelCue::m_bPending)
        .Field("m_fStart", &LevelCue::m_fStart)
        .Field("m_fWindow", &LevelCue::m_fWindow)
        .Field("m_iHandle", &LevelCue::m_iHandle)
        .Field("m_hDefinition", &LevelCue::m_hDefinition)
        .Field("m_hAnimator", &LevelCue::m_hAnimator)
        .Field("m_iLayer", &LevelCue::m_iLayer)
        .Field("m_hWeightCurve", &LevelCue::m_hWeightCurve)
        .Field("m_hRunner", &LevelCue::m_hRunner)
        .Field("m_hFired", &LevelCue::m_hFired)
        .Field("m_bRunnerFlag", &LevelCue::m_bRunnerFlag)
        .Method<&LevelCue::Trigger>("Trigger")
        .Method<&LevelCue::Update>("Update")
        .Method<&LevelCue::Reset>("Reset")
        .Method<&LevelCue::OnValidate>("OnValidate");
}

ZERUZ_REGISTER(Game::LevelCueHandler)
ZERUZ_REGISTER(Game::LevelCue)

// The level elements' actions on the session: its cues (which wait while
// the session is busy), camera shakes, screen cues and action prompts.
#include <cstdint>

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"

namespace Game
{
namespace Z = ZeruzEngine;

void LevelElement::SetUpSessionCue(Ref<SessionCueParams> record, int32_t idA, int32_t idB)
{
    SetMode(11);
    m_hSessionRecord = record;
    m_iSessionIdA = idA;
    m_iSessionIdB = idB;
    // A seek leaves the cue fired once its frames have run.
    m_fDuration = FrameTime::ToSeconds(record->m_iFrames);
}

void LevelElement::SetUpCameraShake(float length, float amplitude)
{
    SetMode(27);
    m_bShakeReverse = length < 0.0f;
    if (m_bShakeReverse)
    {
        // The shake grows into the start it was authored at.
        m_fTime += length;
        if (!m_bLinked)
            m_fActivationTime = m_fTime;
    }
    m_fDuration = m_bShakeReverse ? -length : length;
    m_fShakeAmplitude = amplitude;
}

void LevelElement::SetUpScreenCue(int32_t index, Ref<System::String> name, bool inViewport, float x, float y)
{
    SetMode(29);
    m_iScreenCueIndex = index;
    m_hScreenCueName = name != nullptr ? name : rt::NewString("");
    m_bScreenInViewport = inViewport;
    m_fScreenX = x;
    m_fScreenY = y;
    Ref<ScreenWaveDefinition> definition = index == -1 ? GameSessionState::FindScreenCue(m_hScreenCueName) : GameSessionState::FindScreenCue(index);
    m_fDuration = 0.0f;
    if (definition != nullptr)
    {
        Z::AnimationCurve* curve = definition->m_hCurveA.Get();
        const int32_t keys = curve != nullptr ? curve->get_length() : 0;
        m_fDuration = keys >= 2 ? curve->GetKey(keys - 1).m_Time : 1.0f;
    }
}

void LevelElement::RunSessionCue(float elapsed)
{
    if (m_hRunner == nullptr || m_hSessionRecord == nullptr)
        return;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    if (session->IsCueBusy())
    {
        // Tried again next frame: this one did not count.
        m_bFired = false;
        --m_iFireCount;
        return;
    }
    session->RunCue(m_hSessionRecord, FrameTime::ToFrames(elapsed), m_iSessionIdA, m_iSessionIdB);
}

void LevelElement::ShakeCamera(float elapsed)
{
    if (m_hRunner == nullptr || !(elapsed < m_fDuration))
        return;
    m_hRunner->GetSession()->AddCameraShake(m_bShakeReverse, m_fShakeAmplitude, m_fDuration - elapsed);
}

void LevelElement::ShowScreenCue(float elapsed)
{
    if (m_hRunner == nullptr || !(elapsed < m_fDuration))
        return;
    // A point authored on the reference screen is narrowed to this one's
    // aspect about the centre.
    const float x = m_bScreenInViewport ? m_fScreenX : (m_fScreenX - 0.5f) / Services::GetScreenMetrics()->GetAspectFactor() + 0.5f;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    if (m_iScreenCueIndex == -1)
        session->ShowScreenCueNamed(m_hScreenCueName, x, m_fScreenY);
    else
        session->ShowScreenCueAt(m_iScreenCueIndex, nullptr, x, m_fScreenY);
}
void LevelElement::ShowActionPrompt(float elapsed)
{
    if (m_hRunner == nullptr)
        return;
    // The fast style is the kind-1 prompt; the serial is the id its cue's
    // window asks for, so the window finds this prompt.
    m_hRunner->GetSession()->ShowActionPrompt(m_bFlag ? 1 : 0, 0, FrameTime::ToFrames(elapsed), 0, m_iValueB, m_bFlagB, m_vPoint.x,
                                              m_vPoint.y);
}
}  // namespace Game

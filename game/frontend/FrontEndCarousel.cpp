// The carousel's page move: its progress and speed, the drag's spring-back
// and where the pages and the divider stand.
#include <algorithm>

#include "game/frontend/FrontEndController.h"
#include "game/input/GameInput.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

float FrontEndController::FastMoveFactor(float holdTime)
{
    const LevelSelectTransitionTuning& t = LevelSelectTransition;
    if (!(t.FastTransitionAccTimeSec > 0.0f))
        return holdTime > t.FastTransitionDelaySec ? 1.0f : 0.0f;
    return Z::Mathf::Clamp01((holdTime - t.FastTransitionDelaySec) / t.FastTransitionAccTimeSec);
}

float FrontEndController::GetFastMoveFactor()
{
    Ref<GameInput> input = Services::m_hInput;
    return FastMoveFactor(input != nullptr ? input->GetRightLeftHoldTime() : 0.0f);
}

float FrontEndController::GetMoveDuration()
{
    return Z::Mathf::Lerp(LevelSelectTransition.TransitionTimeSec, LevelSelectTransition.FastTransitionTimeSec, m_fMoveSpeedBlend);
}

bool FrontEndController::AdvancePageMove(float dt, float axis)
{
    const LevelSelectTransitionTuning& t = LevelSelectTransition;
    m_fInputIdleTime = 0.0f;
    // A held move ducks the page music; the music stage restores it.
    if (m_fMoveSpeedBlend > 0.1f)
        m_fMusicVolume = Z::Mathf::Clamp(m_fMusicVolume - dt, t.MusicLowestVolume, 1.0f);
    // Past the threshold a held direction finishes this move now so the
    // next one can start at once.
    const int32_t first = 1, last = GetPageCount() - 1;
    if (m_CurrentPage >= first && m_CurrentPage <= last && m_fMoveProgress > t.AbortThresholdNorm)
    {
        if ((axis < -0.7f && m_CurrentPage > first) || (axis > 0.7f && m_CurrentPage < last))
            m_fMoveProgress = 1.0f;
    }
    const float d = GetMoveDuration();
    m_fMoveProgress += d > 0.0f ? dt / d : 1.0f;
    return m_fMoveProgress > 1.0f;
}

bool FrontEndController::SpringBackDrag(float dt)
{
    if (m_fMoveProgress > 0.0f)
        m_fMoveProgress -= std::max(16.0f * m_fMoveProgress, 0.01f) * dt;
    if (m_fMoveProgress > 0.0f)
        return false;
    m_fMoveProgress = 0.0f;
    m_IsMoving = false;
    m_IsDragging = false;
    m_TargetPage = m_CurrentPage;
    return true;
}

void FrontEndController::PageMovePositions(float s, float* currentX, float* targetX)
{
    const float dir = m_CurrentPage < m_TargetPage ? kPageSlide : -kPageSlide;
    *currentX = -dir * s;
    *targetX = dir - dir * s;
}

float FrontEndController::DividerWidthForMove()
{
    return m_CurrentPage < m_TargetPage ? LevelSelectTransition.DividerWidth : -LevelSelectTransition.DividerWidth;
}
}  // namespace Game

/*
 * Runs a collectable pickup from its start time through an intro and a main loop to either a leave
 * or a flight into the figure. Update takes one step per call: a touch outranks a leave, and a
 * leave outranks the intro and main loop. TouchedBy only sets m_bTouched; a later Update starts
 * the flight, and the report goes out once the flight's timer has run past its duration. From then
 * on m_bKindFlag stops further updates.
 */
#include "game/level2d/Level2DPickup.h"

#include "game/flow/GameSessionState.h"
#include "game/level2d/Level2DController.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// The controller's cutoff factors when the pickup stands alone.
constexpr float kPickupDefaultCutoff = 0.5f;
}  // namespace

void Level2DPickup::Ctor()
{
    // Stays -1 until SetSequenceIndex is called; the kind 8 report passes it on as it is.
    m_iSequenceIndex = -1;
    Level2DElement::Ctor();
}

void Level2DPickup::Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller)
{
    BuildNodes(record, parent, kRootNodeName);
    Init(record, controller);
}

// In seconds since the leave began: a factor of 0.5 and a 2 s leave let touches count up to 1 s.
float Level2DPickup::GetHidingCollectCutoff()
{
    return (m_hController != nullptr ? m_hController->m_fHidingCutoff : kPickupDefaultCutoff) * GetLeaveDuration();
}

float Level2DPickup::GetSpawningCollectCutoff()
{
    return (m_hController != nullptr ? m_hController->m_fSpawningCutoff : kPickupDefaultCutoff) * GetIntroDuration();
}

void Level2DPickup::Update(float dt, float t)
{
    if (t < m_fStartTime || m_bKindFlag)
        return;
    // The test is strict, so the step that reaches the end still shows the final pose, and the
    // report follows on the next call.
    if (m_fPhase3Timer > GetPhaseDuration(kCollectPhase))
    {
        Report();
        SetVisible(false);
        m_bKindFlag = true;
        return;
    }
    if (m_fLeaveTimer > GetLeaveDuration())
    {
        SetVisible(false);
        m_bKindFlag = true;
        return;
    }
    if (!m_bVisible && !m_bTouched)
        SetVisible(true);
    if (!m_bLeaving && m_fLeaveTime >= 0.0f && t >= m_fLeaveTime)
        m_bLeaving = true;
    if (IsOffScreen())
    {
        // Ends after one more leave step, without a report.
        m_bLeaving = true;
        // A touched pickup runs StepCollect instead, so its timer stays equal to the duration, not
        // past it, and the flight can still finish off screen.
        m_fLeaveTimer = GetLeaveDuration();
    }
    if (m_bTouched)
        StepCollect(dt);
    else if (m_bLeaving)
        StepLeave(dt);
    else if (t - m_fStartTime < GetIntroDuration())
        StepIntro(t);
    else if (m_hRenderer != nullptr)
        StepMain(dt);
}

void Level2DPickup::StepCollect(float dt)
{
    m_fPhase3Timer += dt;
    const float D = GetPhaseDuration(kCollectPhase);
    const float u = D > 0.0f ? Z::Mathf::Clamp01(m_fPhase3Timer / D) : 1.0f;
    // Squaring makes the flight start slowly: half way through the time, w is 0.25.
    const float w = u * u;
    const Z::Vector3 L = m_hRootNode->m_hTransformState->m_position;
    const Z::Vector3 figure = m_hController != nullptr ? m_hController->GetFigureLocalPosition() : Z::Vector3(0.0f, 0.0f, 0.0f);
    // m_position is not written here, so each step blends from the same start, while the target is
    // read anew and follows a moving figure. Fading out the last path offset avoids a jump at the
    // touch.
    m_hRootNode->m_hTransform->set_localPosition(Z::Vector3::Lerp(L, figure, w) +
                                                 Z::Vector3::Lerp(m_vLastPathOffset, Z::Vector3(0.0f, 0.0f, 0.0f), w));
    ApplyPhasePose(kCollectPhase, u);
}

void Level2DPickup::StepLeave(float dt)
{
    m_fLeaveTimer += dt;
    const float D = GetLeaveDuration();
    const float u = D > 0.0f ? Z::Mathf::Clamp01(m_fLeaveTimer / D) : 1.0f;
    const Z::Vector3 path = GetPathOffset(0.0f);
    m_hRootNode->m_hTransform->set_localPosition(m_hRootNode->m_hTransformState->m_position + path);
    ApplyPhasePose(kLeavePhase, u);
}

void Level2DPickup::StepIntro(float t)
{
    const float e = t - m_fStartTime;
    const float I = GetIntroDuration();
    PlaceIntroRoot(e, I);
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    const Z::Vector3 path = GetPathOffset(-(m_fStartTime + I));
    m_hRootNode->m_hTransform->set_localPosition(root->m_position + path);
    Face();
    ApplyPhasePose(kIntroPhase, I > 0.0f ? e / I : 1.0f);
}

void Level2DPickup::StepMain(float dt)
{
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Level2DPhaseEntry> main = m_hConfig->GetPhase(kMainPhase);
    // A rate of 2 gives a span of 0.5; a rate of 0 falls back to 1 instead of dividing by zero.
    const float p = session->GetBeatPulseSpanAt(main->m_fRate != 0.0f ? 1.0f / main->m_fRate : 1.0f, m_fStartTime);
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    // Only the drift is summed into m_position. The path offset goes to the node alone, or it
    // would add up from step to step.
    root->m_position.x += static_cast<float>(m_iVelocityX) * dt;
    root->m_position.y += static_cast<float>(m_iVelocityY) * dt;
    const Z::Vector3 path = GetPathOffset(-(m_fStartTime + GetIntroDuration()));
    m_hRootNode->m_hTransform->set_localPosition(root->m_position + path);
    Face();
    ApplyPhasePose(kMainPhase, 1.0f - p);
}

void Level2DPickup::Face()
{
    // A pickup turns to its motion whether or not it has a velocity.
    if (m_hConfig->m_bFaceVelocity)
        FaceMotion();
}

// Without a session nothing is reported, and Update ends the pickup all the same.
void Level2DPickup::Report()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr)
        return;
    const Z::Vector3 f = m_hController != nullptr ? m_hController->GetFigureScreenPosition() : Z::Vector3(0.0f, 0.0f, 0.01f);
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    // With f.x at 0.5, a width of 1200 and an aspect factor of 1.5, x is 400.
    const float x = f.x * static_cast<float>(m->GetScreenWidth()) / m->GetAspectFactor();
    const float y = f.y * static_cast<float>(m->GetViewHeight());
    switch (m_iKind)
    {
    case 11:
        session->RaiseScoreEventAt(2, -1, x, y, f.z);
        session->OnPropCollected(1, x, y);
        break;
    case 8:
        session->RaiseScoreEventAt(9, m_iSequenceIndex, x, y, f.z);
        session->OnPropCollected(3, x, y);
        break;
    default:
        session->OnLevelEvent(10, -1);
        break;
    }
}

bool Level2DPickup::IsCollectable()
{
    if (m_bTouched || IsExpired())
        return false;
    if (m_fLeaveTimer > GetHidingCollectCutoff())
        return false;
    if (!HasStarted() || IsIntroDone())
        return true;
    // During the intro a touch counts only after the cutoff: with a factor of 0.5 and a 2 s intro,
    // once more than 1 s has passed.
    return GetSpawningCollectCutoff() < Services::GetSession(false)->GetLevelTime() - m_fStartTime;
}

bool Level2DPickup::TouchedBy(Ref<Level2DElement> other)
{
    if (other == nullptr || other->GetKind() != 0 || !IsCollectable())
        return false;
    // IsCollectable refuses a pickup that is already touched, so a second touch returns false and
    // cannot restart the flight.
    m_bTouched = true;
    return true;
}
}  // namespace Game

void Game::Level2DPickup::rt_Describe(rt::ClassBuilder<Level2DPickup>& b)
{
    b.Ctor<&Level2DPickup::Ctor>().Field("m_iSequenceIndex", &Level2DPickup::m_iSequenceIndex);
}

ZERUZ_REGISTER(Game::Level2DPickup)

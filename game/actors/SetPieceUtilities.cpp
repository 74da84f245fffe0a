#include "game/actors/SetPieceUtilities.h"

#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"

namespace Game
{
namespace
{
float SetPieceClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

void RestartZone::Ctor()
{
    m_iFirstFrame = 0;
    m_iLastFrame = 28800;
    m_fOfferKey = 0.0f;
    m_bSoft = true;
    m_iRestartId = 0;
    m_bHit = false;
}

bool RestartZone::InWindow()
{
    const int32_t frame = PlayerProximity::s_iFrame;
    return !PlayerProximity::s_bChecksSuspended && m_iFirstFrame <= frame && frame <= m_iLastFrame;
}

void RestartZone::Init()
{
    TriggerZone::Init();
    m_iKind = kPlayerTestKind;
}

void RestartZone::Reset()
{
    TriggerZone::Reset();
    m_bArmed = InWindow();
    m_bHit = false;
}

void RestartZone::Tick(float dt, float levelTime)
{
    m_bArmed = InWindow();
    TriggerZone::Tick(dt, levelTime);
}

void RestartZone::Fire()
{
    // A refused hit leaves the zone as it was; a fired one waits for the
    // reset of the next run.
    const bool quiet = m_bFired;
    TriggerZone::Fire();
    if (quiet || !m_bFired)
        return;
    m_bHit = true;
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr)
        return;
    if (m_fOfferKey > 0.0f)
    {
        // One offer; the hits after it restart at once.
        session->OfferRestart(m_iRestartId, m_fOfferKey);
        m_fOfferKey = 0.0f;
    }
    else if (!session->IsRestarting())
        session->RequestRestart(m_bSoft, m_iRestartId);
}

void SpringValue::Init(float outputScale, float mass, float stiffness, float damping, float rest)
{
    m_fOutputScale = outputScale;
    m_fMass = mass;
    m_fStiffness = stiffness;
    m_fDamping = damping;
    m_fRest = rest;
    Reset();
}

void SpringValue::Reset()
{
    m_fPosition = m_fRest;
    m_fVelocity = 0.0f;
}

void SpringValue::PushUp(float amount)
{
    m_fPosition = SetPieceClamp01(m_fPosition + (1.0f - m_fRest) * SetPieceClamp01(amount));
}

void SpringValue::PushDown(float amount)
{
    m_fPosition = SetPieceClamp01(m_fPosition - (1.0f - m_fRest) * SetPieceClamp01(amount));
}

void SpringValue::Step(float delta)
{
    const float p = SetPieceClamp01(m_fPosition);
    m_fVelocity += ((p - m_fRest) * -m_fStiffness - m_fVelocity * m_fDamping) / m_fMass * delta;
    m_fPosition = SetPieceClamp01(p + m_fVelocity * delta);
}
}  // namespace Game

void Game::RestartZone::rt_Describe(rt::ClassBuilder<RestartZone>& b)
{
    b.Ctor<&RestartZone::Ctor>()
        .Field("m_iFirstFrame", &RestartZone::m_iFirstFrame)
        .Field("m_iLastFrame", &RestartZone::m_iLastFrame)
        .Field("m_fOfferKey", &RestartZone::m_fOfferKey)
        .Field("m_bSoft", &RestartZone::m_bSoft)
        .Field("m_iRestartId", &RestartZone::m_iRestartId)
        .Field("m_bHit", &RestartZone::m_bHit, rt::kFieldNotSerialized);
}

void Game::SpringValue::rt_Describe(rt::ClassBuilder<SpringValue>& b)
{
    b.Field("m_fMass", &SpringValue::m_fMass)
        .Field("m_fStiffness", &SpringValue::m_fStiffness)
        .Field("m_fDamping", &SpringValue::m_fDamping)
        .Field("m_fRest", &SpringValue::m_fRest)
        .Field("m_fPosition", &SpringValue::m_fPosition)
        .Field("m_fVelocity", &SpringValue::m_fVelocity)
        .Field("m_fOutputScale", &SpringValue::m_fOutputScale)
        .Method<&SpringValue::Init>("Init")
        .Method<&SpringValue::Reset>("Reset")
        .Method<&SpringValue::PushUp>("PushUp")
        .Method<&SpringValue::PushDown>("PushDown")
        .Method<&SpringValue::Step>("Step");
}

ZERUZ_REGISTER(Game::RestartZone)
ZERUZ_REGISTER(Game::SpringValue)

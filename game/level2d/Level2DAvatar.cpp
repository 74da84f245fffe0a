#include "game/level2d/Level2DAvatar.h"

#include "game/flow/GameSessionState.h"
#include "game/level2d/Level2DController.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
void Level2DAvatar::Ctor()
{
    m_fCollectTimerA = m_fCollectTimerB = m_fShotTimer = 10.0f;
    m_fCollectWeightA = m_fCollectWeightB = m_fShotWeight = 1.0f;
    m_hRespawnRecords = rt::New<List<Ref<Level2DSpawnRecord>>>();
    Level2DElement::Ctor();
}

void Level2DAvatar::Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller)
{
    BuildNodes(record, parent, kRootNodeName);
    Init(record, controller);
}

void Level2DAvatar::SetStart(float x, float y, float time)
{
    m_fStartX = x;
    m_fStartY = y;
    m_fRestartTime = time;
}

void Level2DAvatar::Reset()
{
    Level2DElement::Reset();
    m_fCollectTimerA = m_fCollectTimerB = m_fShotTimer = 10.0f;
    m_fCollectWeightA = m_fCollectWeightB = m_fShotWeight = 1.0f;
}

void Level2DAvatar::SeekTo(float levelTime)
{
    Level2DElement::SeekTo(levelTime);
    m_bRespawned = false;
}

void Level2DAvatar::Update(float dt, float t)
{
    ApplyDueRespawn(t);
    if (t < GetEffectiveStartTime() || IsExpired())
    {
        SetVisible(false);
        return;
    }
    SetVisible(!m_bTouched);
    if (!m_bLeaving && m_fLeaveTime >= 0.0f && m_fLeaveTime <= t)
        m_bLeaving = true;
    // Leaving wins over dying when both are set.
    if (m_bLeaving)
    {
        m_fLeaveTimer += dt;
        return;
    }
    if (m_bKindFlag)
    {
        m_fDieTimer += dt;
        return;
    }
    m_fCollectTimerA += dt;
    m_fCollectTimerB += dt;
    m_fShotTimer += dt;
    auto weight = [&](float timer, int32_t phase) {
        const float d = GetPhaseDuration(phase);
        return timer > d ? 1.0f : timer / d;
    };
    m_fCollectWeightA = weight(m_fCollectTimerA, kCollectPhaseA);
    m_fCollectWeightB = weight(m_fCollectTimerB, kCollectPhaseB);
    m_fShotWeight = weight(m_fShotTimer, kShotPhase);
}

void Level2DAvatar::OnPickupTouched(int32_t kind)
{
    if (kind == 1)
        m_fCollectTimerA = 0.0f;
    else if (kind == 11)
        m_fCollectTimerB = 0.0f;
}

bool Level2DAvatar::CanBeHit()
{
    if (m_bKindFlag)
        return false;
    const float grace = m_hController != nullptr ? m_hController->m_fInvincibleTime : 0.0f;
    return m_fShotTimer > grace && IsTouchable();
}

bool Level2DAvatar::TouchedBy(Ref<Level2DElement> other)
{
    if (!CanBeHit() || !IsStandardKind(other->GetKind()) || !other->IsTouchable())
        return false;
    Kill();
    return true;
}

bool Level2DAvatar::CheckHit()
{
    if (!CanBeHit())
        return false;
    Kill();
    return true;
}

void Level2DAvatar::Kill()
{
    if (Ref<GameSessionState> session = Services::GetSession(false); session != nullptr)
        session->DamagePlayer(true, 0);
    m_bKindFlag = true;
    m_fDieTimer = 0.0f;
    if (m_hController != nullptr)
    {
        const Z::Vector3 p = GetPosition();
        m_hController->TriggerRumble(kDeathRumble, true, p.x, p.y, p.z);
    }
}

void Level2DAvatar::ApplyDueRespawn(float t)
{
    if (m_bRespawned)
        return;
    for (int32_t i = 0; i < m_hRespawnRecords->get_Count(); ++i)
        if (Ref<Level2DSpawnRecord> r = m_hRespawnRecords->get_Item(i); r->m_fHitTime - GetIntroDuration() < t)
            ApplyRespawn(r);
}

void Level2DAvatar::ApplyRespawn(Ref<Level2DSpawnRecord> r)
{
    m_iPositionX = r->m_iPositionX;
    m_iPositionY = r->m_iPositionY;
    m_fRotation = r->m_fRotation;
    m_fStartTime = r->m_fHitTime - GetIntroDuration();
    m_hHitBounds = rt::New<List<Z::Bounds>>(m_hHitRenderers->get_Count());
    m_hSpriteNode->m_hTransform->set_localScale(m_hSpriteNode->m_localScale);
    m_qBaseRotation = Z::Quaternion::Euler(0.0f, 0.0f, -m_fRotation);
    m_hRootNode->m_hTransform->set_localRotation(m_qBaseRotation);
    PlaceAuthoredRoot();
    SetStart(static_cast<float>(m_iPositionX), static_cast<float>(m_iPositionY), m_fStartTime);
    Reset();
    m_fLeaveTime = r->m_fLeaveTime;
    m_bRespawned = true;
}
}  // namespace Game

void Game::Level2DAvatar::rt_Describe(rt::ClassBuilder<Level2DAvatar>& b)
{
    b.Ctor<&Level2DAvatar::Ctor>().Field("m_hRespawnRecords", &Level2DAvatar::m_hRespawnRecords);
}

ZERUZ_REGISTER(Game::Level2DAvatar)

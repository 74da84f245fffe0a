#include "game/levelobjects/TrackHitObjects.h"

#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"

namespace Game
{
void PadObject::Ctor()
{
    m_iModelStateHash = -1;
    m_iRigStateHash = -1;
    m_aParts = rt::NewArray<Ref<SceneNode>>(2);
}

void PadObject::OnZoneTriggered()
{
    m_hRunner->OnPadHit(Ref<PadObject>(this));
}

void BoostObject::Ctor()
{
    m_aZones = rt::NewArray<Ref<TriggerZone>>(2);
    m_aLateral = rt::NewArray<float>(2);
    m_aSecondary = rt::NewArray<float>(2);
    m_aSideNodes = rt::NewArray<Ref<SceneNode>>(2);
}

int32_t BoostObject::FiredSide()
{
    TriggerZone* second = (*m_aZones)[1].Get();
    return second != nullptr && second->HasFired() ? 1 : 0;
}

void BoostObject::OnZoneTriggered()
{
    m_hRunner->OnBoostHit(Ref<BoostObject>(this));
}
}  // namespace Game

void Game::PadObject::rt_Describe(rt::ClassBuilder<PadObject>& b)
{
    b.Ctor<&PadObject::Ctor>()
        .Field("m_fTime", &PadObject::m_fTime)
        .Field("m_bHit", &PadObject::m_bHit)
        .Field("m_vValue", &PadObject::m_vValue)
        .Field("m_fValueC", &PadObject::m_fValueC)
        .Field("m_iCurveSet", &PadObject::m_iCurveSet)
        .Field("m_bImpulse", &PadObject::m_bImpulse)
        .Field("m_fImpulseValue", &PadObject::m_fImpulseValue)
        .Field("m_bPlayerReaction", &PadObject::m_bPlayerReaction)
        .Field("m_iModelStateHash", &PadObject::m_iModelStateHash)
        .Field("m_iRigStateHash", &PadObject::m_iRigStateHash)
        .Field("m_hRunner", &PadObject::m_hRunner)
        .Field("m_hModel", &PadObject::m_hModel)
        .Field("m_aParts", &PadObject::m_aParts)
        .Field("m_hZone", &PadObject::m_hZone);
}

void Game::BoostObject::rt_Describe(rt::ClassBuilder<BoostObject>& b)
{
    b.Ctor<&BoostObject::Ctor>()
        .Field("m_aZones", &BoostObject::m_aZones)
        .Field("m_aLateral", &BoostObject::m_aLateral)
        .Field("m_aSecondary", &BoostObject::m_aSecondary)
        .Field("m_hRunner", &BoostObject::m_hRunner)
        .Field("m_hNode", &BoostObject::m_hNode)
        .Field("m_aSideNodes", &BoostObject::m_aSideNodes);
}

void Game::SwitchEffect::rt_Describe(rt::ClassBuilder<SwitchEffect>& b)
{
    b.Field("duration", &SwitchEffect::duration)
        .Field("elapsed", &SwitchEffect::elapsed)
        .Field("scale", &SwitchEffect::scale)
        .Field("curveSet", &SwitchEffect::curveSet)
        .Field("side", &SwitchEffect::side)
        .Field("flag", &SwitchEffect::flag);
}

ZERUZ_REGISTER(Game::PadObject)
ZERUZ_REGISTER(Game::BoostObject)
ZERUZ_REGISTER(Game::SwitchEffect)

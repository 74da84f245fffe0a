#include "game/character/CharacterFollower.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"

namespace Game
{
namespace Z = ZeruzEngine;

void CharacterFollower::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hTransform = get_transform();
}

void CharacterFollower::OnSetup()
{
    LevelObject::OnSetup();
    if (m_hTransform == nullptr)
        m_hTransform = get_transform();
    m_hTransform->set_localPosition(m_vLocalPosition);
    m_hTransform->set_localEulerAngles(m_vLocalEuler);
    m_hPlayer = GetSession()->GetPlayerByIndex(m_iPlayerIndex);
    if (m_hPlayer == nullptr)
        return;
    if (!m_bFollowPose)
    {
        // An authored target is kept as it is and not placed until the
        // first frame.
        if (m_hTarget != nullptr)
            return;
        ResolveTarget();
    }
    Place();
}

void CharacterFollower::ResolveTarget()
{
    Ref<Z::Transform> base = m_bUseRig ? m_hPlayer->GetRig()->get_transform() : m_hPlayer->GetModel()->get_transform();
    m_hTarget = base;
    m_hModel = base->get_gameObject()->GetComponent<CharacterModel>();
    if (m_iAttachIndex == 0 || m_hModel == nullptr)
        return;
    Ref<List<PartObject>> named = m_hModel->m_hNamedChildren;
    // An index past the list (or below 1) keeps the rig or model itself.
    if (named != nullptr && m_iAttachIndex > 0 && named->get_Count() >= m_iAttachIndex)
    {
        PartObject child = named->get_Item(m_iAttachIndex - 1);
        if (child != nullptr)
            m_hTarget = child->get_transform();
    }
}

void CharacterFollower::Tick(float, float)
{
    if (m_hTransform == nullptr)
        return;
    // The runner sets its objects up before the flow has made the rider:
    // a follower that found no player then takes it on the first frame
    // that has one, resolving its target as its set-up would have.
    if (m_hPlayer == nullptr)
    {
        m_hPlayer = GetSession()->GetPlayerByIndex(m_iPlayerIndex);
        if (m_hPlayer == nullptr)
            return;
        if (!m_bFollowPose && m_hTarget == nullptr)
            ResolveTarget();
    }
    Place();
}

void CharacterFollower::Place()
{
    if (!get_enabled())
        return;
    if (m_bFollowPose)
    {
        const Z::Quaternion r = Z::Quaternion::LookRotation(m_hPlayer->GetTrackForward(), m_hPlayer->GetTrackUp());
        m_hTransform->set_position(m_hPlayer->GetTrackPosition() + r * m_vOffset);
        if (!m_bPositionOnly)
            m_hTransform->set_rotation(r);
        return;
    }
    if (m_hTarget == nullptr)
        return;
    m_hTransform->set_position(m_hTarget->TransformPoint(m_vOffset));
    if (!m_bPositionOnly)
        m_hTransform->set_rotation(m_hTarget->get_rotation());
}
}  // namespace Game

void Game::CharacterFollower::rt_Describe(rt::ClassBuilder<CharacterFollower>& b)
{
    b.Field("m_iPlayerIndex", &CharacterFollower::m_iPlayerIndex)
        .Field("m_bFollowPose", &CharacterFollower::m_bFollowPose)
        .Field("m_bPositionOnly", &CharacterFollower::m_bPositionOnly)
        .Field("m_bUseRig", &CharacterFollower::m_bUseRig)
        .Field("m_hTarget", &CharacterFollower::m_hTarget)
        .Field("m_vOffset", &CharacterFollower::m_vOffset)
        .Field("m_vLocalPosition", &CharacterFollower::m_vLocalPosition)
        .Field("m_vLocalEuler", &CharacterFollower::m_vLocalEuler)
        .Field("m_hModel", &CharacterFollower::m_hModel)
        .Field("m_iAttachIndex", &CharacterFollower::m_iAttachIndex)
        .Field("m_hLabel", &CharacterFollower::m_hLabel)
        .Field("m_hPlayer", &CharacterFollower::m_hPlayer, rt::kFieldPrivate)
        .Field("m_hTransform", &CharacterFollower::m_hTransform, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::CharacterFollower)

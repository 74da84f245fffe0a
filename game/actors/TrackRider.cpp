#include "game/actors/TrackRider.h"

#include "game/levelobjects/LevelTrack.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TrackRider::Ctor(Ref<Z::GameObject> anchor, Ref<LevelTrack> track)
{
    m_hAnchor = anchor;
    m_hTrack = track;
    Reset();
}

void TrackRider::Reset()
{
    m_fSpeed = 0.0f;
    m_fDistance = 0.0f;
    m_fTargetDistance = 0.0f;
    m_bHasTarget = false;
    m_bPlaced = false;
    m_vPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_vForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    m_vUp = Z::Vector3(0.0f, 1.0f, 0.0f);
    m_vRight = Z::Vector3(1.0f, 0.0f, 0.0f);
}

void TrackRider::SetDistance(bool immediate, float distance)
{
    if (immediate)
    {
        m_fDistance = distance;
        m_bHasTarget = false;
        Place();
        return;
    }
    m_fTargetDistance = distance;
    m_bHasTarget = true;
}

void TrackRider::Tick(float dt, float)
{
    if (m_bHasTarget)
    {
        m_fDistance = m_fTargetDistance;
        m_bHasTarget = false;
    }
    else
        m_fDistance += m_fSpeed * dt;
    Place();
}

Z::Vector3 TrackRider::GetPosition()
{
    return m_vPosition + m_vRight * m_fLateralOffset + m_vUp * m_fVerticalOffset;
}

void TrackRider::Place()
{
    // Only the track's curves are read: a track without them (length 0)
    // leaves the rider where it was.
    if (m_hTrack == nullptr || !(m_hTrack->GetLength() > 0.0f))
        return;
    m_vPosition = m_hTrack->EvaluatePosition(m_fDistance);
    m_vForward = m_hTrack->EvaluateForward(m_fDistance);
    m_vUp = m_hTrack->EvaluateUp(m_fDistance);
    // Right of the way it faces, as the track's own frame has it.
    m_vRight = Z::Vector3::Cross(m_vUp, m_vForward).get_normalized();
    m_bPlaced = true;
    if (m_hAnchor == nullptr)
        return;
    Ref<Z::Transform> transform = m_hAnchor->get_transform();
    transform->set_position(GetPosition());
    transform->set_rotation(Z::Quaternion::LookRotation(m_vForward, m_vUp));
}
}  // namespace Game

void Game::TrackRider::rt_Describe(rt::ClassBuilder<TrackRider>& b)
{
    b.Field("m_hAnchor", &TrackRider::m_hAnchor)
        .Field("m_hTrack", &TrackRider::m_hTrack)
        .Field("m_fSpeed", &TrackRider::m_fSpeed)
        .Field("m_fDistance", &TrackRider::m_fDistance)
        .Field("m_fTargetDistance", &TrackRider::m_fTargetDistance)
        .Field("m_bHasTarget", &TrackRider::m_bHasTarget)
        .Field("m_bPlaced", &TrackRider::m_bPlaced)
        .Field("m_fLateralOffset", &TrackRider::m_fLateralOffset)
        .Field("m_fVerticalOffset", &TrackRider::m_fVerticalOffset)
        .Field("m_vPosition", &TrackRider::m_vPosition)
        .Field("m_vForward", &TrackRider::m_vForward)
        .Field("m_vUp", &TrackRider::m_vUp)
        .Field("m_vRight", &TrackRider::m_vRight);
}

ZERUZ_REGISTER(Game::TrackRider)

/*
 * Carries an object along a track in two separate ways that share only the speed and the two
 * offsets. As a component it rides the session's track: the hooks arm a placement, a ray finds the
 * track parameter, and Advance moves that parameter on and poses the object's own transform. As
 * the runner's rider it is made by Make or set up by Bind, follows m_hRiderTrack at m_fDistance,
 * and Tick or an immediate SetDistance computes the pose and hands it to the anchor. The two Place
 * overloads belong to different ways: the one with arguments to the component, the one without to
 * the runner's rider.
 */
#include "game/actors/TrackRider.h"

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

Ref<LevelTrack> TrackRider::GetDefaultTrack()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    // The track is asked for only while the session has a runner, so a session without a level
    // gives null.
    if (session == nullptr || session->m_hRunner == nullptr)
        return nullptr;
    return session->GetTrack();
}

// Projects the hit point onto each straight entry and keeps the nearest result. With two entries
// of length 10 in a line, starting at distances 0 and 10, a hit 13 along clamps to 10 on the first
// (3 away) and lies at 3 on the second (0 away), so the result is 10 + 3 = 13.
float TrackRider::GetDistanceAtHit(LevelTrack* track, const TrackHit& hit)
{
    if (track == nullptr || track->m_hEntries == nullptr)
        return -1.0f;
    // The surface does not say which entry a face belongs to: the one whose
    // clamped projection lies nearest the hit point is taken.
    float best = -1.0f;
    float bestDistanceSq = 0.0f;
    const int32_t count = track->m_hEntries->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        TrackEntry* e = track->m_hEntries->get_Item(i).Get();
        const Z::Vector3 direction = e->m_vDirection.get_normalized();
        float along = Z::Vector3::Dot(hit.point - e->m_vPoint, direction);
        // Without the clamp, an entry's endless line could pass nearer to the point than the entry
        // that really holds it.
        along = along < 0.0f ? 0.0f : (along > e->m_fLength ? e->m_fLength : along);
        const float distanceSq = (e->m_vPoint + direction * along - hit.point).get_sqrMagnitude();
        // A negative best means that no entry has been taken yet, so the first is accepted at any
        // distance. On a tie the earlier entry stays; at a joint between two entries that follow
        // on, both give the same distance anyway.
        if (best < 0.0f || distanceSq < bestDistanceSq)
        {
            best = e->m_fStartDistance + along;
            bestDistanceSq = distanceSq;
        }
    }
    return best;
}

void TrackRider::Place(bool keepOffsets, Z::Vector3 position, Z::Vector3 forward, Z::Vector3 up)
{
    // Both references are fetched anew because ResetState drops them, and PlaceOnTrack relies on
    // the transform being set.
    m_hTransform = get_transform();
    m_hTrack = GetDefaultTrack();
    // PlaceOnTrack takes up before forward, the reverse of this method. Both are vectors, so the
    // compiler would not notice a swap.
    PlaceOnTrack(keepOffsets, position, up, forward);
    // Cleared after a miss too: each arming gives one attempt, not a new ray every frame.
    m_bPlacePending = false;
}

void TrackRider::PlaceOnTrack(bool keepOffsets, Z::Vector3 position, Z::Vector3 up, Z::Vector3 forward)
{
    TrackHit hit;
    // A track of time scale 0 has no parameter to ride by: a miss.
    const bool onTrack = m_hTrack != nullptr && m_hTrack->GetTimeScale() > 0.0f &&
                         m_hTrack->RaycastSurface(&hit, position + up * kPlaceReach, -up, 2.0f * kPlaceReach);
    // A negative distance stands for each kind of failure: no track, no time scale, a ray that
    // misses or a track without entries.
    const float distance = onTrack ? GetDistanceAtHit(m_hTrack.Get(), hit) : -1.0f;
    if (distance < 0.0f)
    {
        // On a miss the object takes the given pose as it is and no ride is started.
        m_hTransform->set_localPosition(position);
        m_hTransform->set_localRotation(Z::Quaternion::LookRotation(forward, up));
        return;
    }
    // Turns a distance into the curves' parameter: distance 13 at time scale 2 gives 6.5. The
    // scale is above 0 here, because onTrack required it.
    m_fTrackTime = distance / m_hTrack->GetTimeScale();
    m_bRiding = true;
    if (!keepOffsets)
    {
        // The side offset is measured from the track point at the found parameter. With forward
        // (0, 0, 1) and up (0, 1, 0) the cross product is (-1, 0, 0), so a hit 2 units to the
        // right gives a dot product of -2 and an offset of +2.
        const Z::Vector3 p = m_hTrack->EvaluatePosition(m_fTrackTime);
        const Z::Vector3 f = m_hTrack->EvaluateRotationA(m_fTrackTime);
        const Z::Vector3 u = m_hTrack->EvaluateRotationB(m_fTrackTime);
        // Cross(F, U) points to the track's left: its negation is the side
        // offset to the right.
        m_fLateralOffset = -Z::Vector3::Dot(hit.point - p, Z::Vector3::Cross(f, u).get_normalized());
        m_fVerticalOffset = 0.0f;
    }
    PoseAtTrackTime();
}

void TrackRider::PoseAtTrackTime()
{
    // The rotation must be set before the position, since the up and right read below come from
    // the transform just turned. In the other order the offsets would follow the previous frame's
    // axes.
    m_hTransform->set_localRotation(
        Z::Quaternion::LookRotation(m_hTrack->EvaluateRotationA(m_fTrackTime), m_hTrack->EvaluateRotationB(m_fTrackTime)));
    m_hTransform->set_localPosition(m_hTrack->EvaluatePosition(m_fTrackTime) + m_hTransform->get_up() * m_fVerticalOffset +
                                    m_hTransform->get_right() * m_fLateralOffset);
}

void TrackRider::Advance()
{
    // Places an object that was armed by OnEnable or ResetState and not placed since. When Begin
    // has already placed it the flag is clear, so the ray is not cast twice.
    if (m_bPlacePending)
    {
        Ref<Z::Transform> t = get_transform();
        Place(false, t->get_position(), t->get_forward(), t->get_up());
    }
    // ResetState clears all three, so a rider that was reset stays still until it is placed again.
    if (!m_bRiding || m_hTrack == nullptr || m_hTransform == nullptr)
        return;
    // A track that lost its time scale holds the rider where it is.
    const float scale = m_hTrack->GetTimeScale();
    // Speed is in distance and the parameter is not, hence the division: speed 10 for 0.5 s at
    // scale 2 adds 2.5, which is 5 units of track. The pose is set even when the parameter stands
    // still, so changed offsets still take effect.
    if (scale > 0.0f)
        m_fTrackTime += GameSessionState::GetDeltaTime() * m_fSpeed / scale;
    PoseAtTrackTime();
}

void TrackRider::Begin()
{
    m_hTransform = get_transform();
    if (m_bPlaceOnStart)
        Place(false, m_hTransform->get_position(), m_hTransform->get_forward(), m_hTransform->get_up());
}

void TrackRider::ResetState()
{
    // Speed, offsets and the fields of the runner's rider are left alone. The offsets are set
    // afresh when the pending placement hits the track.
    m_bRiding = false;
    m_fTrackTime = 0.0f;
    m_hTrack = nullptr;
    m_hTransform = nullptr;
    if (m_bPlaceOnStart)
        m_bPlacePending = true;
}

Ref<TrackRider> TrackRider::Make(Ref<Z::GameObject> anchor, Ref<LevelTrack> track)
{
    // Without an anchor a new object carries the component, but Bind still receives the null
    // anchor. Such a rider computes its pose for the getters and moves no object.
    Ref<Z::GameObject> host = anchor != nullptr ? anchor : rt::New<Z::GameObject>(rt::NewString("TrackRider"));
    Ref<TrackRider> rider = host->AddComponent<TrackRider>();
    rider->Bind(anchor, track);
    return rider;
}

void TrackRider::Bind(Ref<Z::GameObject> anchor, Ref<LevelTrack> track)
{
    m_hAnchor = anchor;
    m_hRiderTrack = track;
    // Reset keeps the anchor and the track, so it can follow the assignments and can also be
    // called later to restart on the same track.
    Reset();
}

void TrackRider::Reset()
{
    // The speed is shared with the component ride, so this stops both. The offsets are not
    // touched, and until the next placement GetPosition applies them along the default axes set
    // below.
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
        // Drops a target still waiting from an earlier call, which the next Tick would otherwise
        // jump to.
        m_bHasTarget = false;
        Place();
        return;
    }
    // Until the next Tick, GetDistance still returns the old distance, and a second call simply
    // replaces the target.
    m_fTargetDistance = distance;
    m_bHasTarget = true;
}

void TrackRider::Tick(float dt, float)
{
    // A target takes the place of the speed step. At distance 10 with speed 4 and dt 0.5 the rider
    // goes to 12; with a target of 30 it goes to 30, not 32. Nothing here limits the distance to
    // the track's length.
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
    // Uses the axes of the last placement but the present offsets, so an offset changed since then
    // shows at once here, and on the anchor only after the next Place.
    return m_vPosition + m_vRight * m_fLateralOffset + m_vUp * m_fVerticalOffset;
}

void TrackRider::Place()
{
    // Only the track's curves are read: a track without them (length 0)
    // leaves the rider where it was.
    if (m_hRiderTrack == nullptr || !(m_hRiderTrack->GetLength() > 0.0f))
        return;
    // The distance goes to the curves as it is, without the division by the time scale that the
    // component ride needs.
    m_vPosition = m_hRiderTrack->EvaluatePosition(m_fDistance);
    m_vForward = m_hRiderTrack->EvaluateForward(m_fDistance);
    m_vUp = m_hRiderTrack->EvaluateUp(m_fDistance);
    // Right of the way it faces, as the track's own frame has it.
    m_vRight = Z::Vector3::Cross(m_vUp, m_vForward).get_normalized();
    // Set before the anchor is looked at, so a rider without one also counts as placed.
    m_bPlaced = true;
    if (m_hAnchor == nullptr)
        return;
    Ref<Z::Transform> transform = m_hAnchor->get_transform();
    // GetPosition works from the stored axes and not from the transform, so here the position may
    // be set before the rotation.
    transform->set_position(GetPosition());
    transform->set_rotation(Z::Quaternion::LookRotation(m_vForward, m_vUp));
}
}  // namespace Game

void Game::TrackRider::rt_Describe(rt::ClassBuilder<TrackRider>& b)
{
    // Marks the state of a running ride as private and not serialized. The four fields described
    // without it, the start flag, the speed and the two offsets, are the ones to be set from
    // outside.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_bPlaceOnStart", &TrackRider::m_bPlaceOnStart)
        .Field("m_fSpeed", &TrackRider::m_fSpeed)
        .Field("m_fLateralOffset", &TrackRider::m_fLateralOffset)
        .Field("m_fVerticalOffset", &TrackRider::m_fVerticalOffset)
        .Field("m_bRiding", &TrackRider::m_bRiding, run)
        .Field("m_fTrackTime", &TrackRider::m_fTrackTime, run)
        .Field("m_hTrack", &TrackRider::m_hTrack, run)
        .Field("m_hTransform", &TrackRider::m_hTransform, run)
        .Field("m_bPlacePending", &TrackRider::m_bPlacePending, run)
        .Field("m_hAnchor", &TrackRider::m_hAnchor, run)
        .Field("m_hRiderTrack", &TrackRider::m_hRiderTrack, run)
        .Field("m_fDistance", &TrackRider::m_fDistance, run)
        .Field("m_fTargetDistance", &TrackRider::m_fTargetDistance, run)
        .Field("m_bHasTarget", &TrackRider::m_bHasTarget, run)
        .Field("m_bPlaced", &TrackRider::m_bPlaced, run)
        .Field("m_vPosition", &TrackRider::m_vPosition, run)
        .Field("m_vForward", &TrackRider::m_vForward, run)
        .Field("m_vUp", &TrackRider::m_vUp, run)
        .Field("m_vRight", &TrackRider::m_vRight, run)
        .Method<&TrackRider::ArmPlacement>("OnEnable")
        .Method<&TrackRider::ResetState>("OnDisable")
        .Method<&TrackRider::Begin>("Start")
        .Method<&TrackRider::Advance>("Update");
}

ZERUZ_REGISTER(Game::TrackRider)

/*
 * Places an object on the main track from a distance along it plus sideways and upward offsets.
 * Tick goes through UpdatePlacement, which takes the distance from the player inside a window and
 * from the timing curve between the windows; FollowTimeline uses only the timing curve. Both end
 * in Place, which samples the track and writes the transform. Init has to run first, because it
 * stores the runner and the window times in seconds that both paths compare against.
 */
#include "game/character/TrackAnchoredObject.h"

#include "game/character/Character.h"
#include "game/flow/FrameTime.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TrackAnchoredObject::Ctor()
{
    m_iWindowAEnd = kDefaultWindowEnd;
    m_iWindowBEnd = kDefaultWindowEnd;
}

// Window frames are turned into seconds once, so a change to the frame fields takes effect only
// after another Init.
void TrackAnchoredObject::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hGameObject = get_gameObject();
    m_fWindowAStart = FrameTime::ToSeconds(m_iWindowAStart);
    m_fWindowAEnd = FrameTime::ToSeconds(m_iWindowAEnd);
    m_fWindowBStart = FrameTime::ToSeconds(m_iWindowBStart);
    m_fWindowBEnd = FrameTime::ToSeconds(m_iWindowBEnd);
}

// The level's track distance at a level time, from the player's timing
// curve.
float TrackAnchoredObject::TimelineDistance(float t)
{
    return m_hRunner->m_hSlotCurvesA->data()[0]->Evaluate(t);
}

void TrackAnchoredObject::FollowTimeline()
{
    Ref<GameSessionState> session = GetSession();
    if (session->GetPlayer() == nullptr)
        return;
    const float now = session->GetLevelTime();
    // Time is held inside window A until window B begins, then inside B. With A from 0 to 10 s and
    // B from 20 to 30 s, 15 s gives 10, 22 s gives 22 and 35 s gives 30. Between the windows this
    // path therefore stays at the end of A, while UpdatePlacement waits at the start of B.
    float t = Z::Mathf::Clamp(now, m_fWindowAStart, m_fWindowAEnd);
    if (m_bUseWindowB && now >= m_fWindowBStart)
        t = Z::Mathf::Clamp(now, m_fWindowBStart, m_fWindowBEnd);
    Ref<LevelTrack> track = m_hRunner->GetMainTrack();
    // The offset is divided by the time scale to bring it into the units of the track parameter:
    // an offset of 12 with a scale of 4 adds 3.
    Place(track, TimelineDistance(t) + m_fDistanceOffset / track->GetTimeScale(), m_fRightOffset, m_fUpOffset);
}

void TrackAnchoredObject::Tick(float, float levelTime)
{
    UpdatePlacement(levelTime, 0.0f, 0.0f, 0.0f);
}

// The three extra offsets are added to the object's fixed ones; Tick passes zeros.
void TrackAnchoredObject::UpdatePlacement(float levelTime, float right, float up, float distance)
{
    // An object that is inactive, itself or through a parent, is left where it is, as it is while
    // motion is frozen or there is no player.
    if (m_hGameObject == nullptr || !m_hGameObject->get_activeInHierarchy())
        return;
    Ref<GameSessionState> session = GetSession();
    if (session->IsMotionFrozen())
        return;
    Ref<Character> player = session->GetPlayer();
    if (player == nullptr)
        return;
    // Both ends of each window are included. The gap test below uses strict comparisons, so each
    // moment falls into just one case.
    const bool inA = levelTime >= m_fWindowAStart && levelTime <= m_fWindowAEnd;
    const bool inB = m_bUseWindowB && levelTime >= m_fWindowBStart && levelTime <= m_fWindowBEnd;
    float base;
    if (inA || inB)
        base = player->GetTrackDistance();
    else if (m_bUseWindowB && levelTime > m_fWindowAEnd && levelTime < m_fWindowBStart)
        base = TimelineDistance(m_fWindowBStart);
    else
        return;
    // Reached only with a base distance chosen. Before window A and after the last window the
    // method has already returned, and the object keeps its last place.
    Ref<LevelTrack> track = m_hRunner->GetMainTrack();
    Place(track, base + (distance + m_fDistanceOffset) / track->GetTimeScale(), right + m_fRightOffset, up + m_fUpOffset);
}

// The distance is a track parameter with the offset already added, while right and up are applied
// as lengths along the object's own axes.
void TrackAnchoredObject::Place(Ref<LevelTrack> track, float distance, float right, float up)
{
    m_vPlacement = Z::Vector3(right, up, distance);
    Z::Vector3 position, forward, upward;
    if (m_bUseTrackCurves)
    {
        position = track->EvaluatePosition(distance);
        forward = track->EvaluateRotationA(distance);
        upward = track->EvaluateRotationB(distance);
    }
    else
    {
        position = track->GetPathPosition(0, -1, true, distance, 0.0f);
        forward = track->GetPathForward(0, -1, true, distance, 0.0f);
        upward = track->GetPathUp(0, -1, true, distance, 0.0f);
    }
    Ref<Z::Transform> t = get_transform();
    // Turned before it is moved, since get_right and get_up below have to give the new axes. In
    // the other order the offsets would follow the previous rotation.
    t->set_localRotation(Z::Quaternion::LookRotation(forward, upward));
    t->set_localPosition(position + t->get_right() * right + t->get_up() * up);
}
}  // namespace Game

// The cached object and the window times in seconds are marked private, as Init fills them from
// the frame fields.
void Game::TrackAnchoredObject::rt_Describe(rt::ClassBuilder<TrackAnchoredObject>& b)
{
    b.Ctor<&TrackAnchoredObject::Ctor>()
        .Field("m_fDistanceOffset", &TrackAnchoredObject::m_fDistanceOffset)
        .Field("m_fRightOffset", &TrackAnchoredObject::m_fRightOffset)
        .Field("m_fUpOffset", &TrackAnchoredObject::m_fUpOffset)
        .Field("m_iWindowAStart", &TrackAnchoredObject::m_iWindowAStart)
        .Field("m_iWindowAEnd", &TrackAnchoredObject::m_iWindowAEnd)
        .Field("m_bUseWindowB", &TrackAnchoredObject::m_bUseWindowB)
        .Field("m_iWindowBStart", &TrackAnchoredObject::m_iWindowBStart)
        .Field("m_iWindowBEnd", &TrackAnchoredObject::m_iWindowBEnd)
        .Field("m_bUseTrackCurves", &TrackAnchoredObject::m_bUseTrackCurves)
        .Field("m_vPlacement", &TrackAnchoredObject::m_vPlacement)
        .Field("m_hGameObject", &TrackAnchoredObject::m_hGameObject, rt::kFieldPrivate)
        .Field("m_fWindowAStart", &TrackAnchoredObject::m_fWindowAStart, rt::kFieldPrivate)
        .Field("m_fWindowAEnd", &TrackAnchoredObject::m_fWindowAEnd, rt::kFieldPrivate)
        .Field("m_fWindowBStart", &TrackAnchoredObject::m_fWindowBStart, rt::kFieldPrivate)
        .Field("m_fWindowBEnd", &TrackAnchoredObject::m_fWindowBEnd, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::TrackAnchoredObject)

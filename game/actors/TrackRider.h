// Puts its object onto the level's track and carries it along at a set
// speed, holding a lateral and a vertical offset; the place is found by a
// ray down the object's up axis onto the track's surface.  Encounter
// actors launch projectiles with it, and an object placed with the
// place-on-start flag rides on its own.
//
// The level runner's rider camera uses the same class without a game
// object of its own: made on an anchor with a track, it sits at the
// distance the runner gives it or moves by its speed, and carries the
// anchor in that pose.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
struct LevelTrack;
struct TrackHit;

struct TrackRider : ZeruzEngine::MonoBehaviour
{
    // How far the placing ray starts above the given position along its up
    // axis; it is twice as long, so it reaches as far below.
    static constexpr float kPlaceReach = 4.0f;

    bool m_bPlaceOnStart;
    float m_fSpeed;
    float m_fLateralOffset;
    float m_fVerticalOffset;
    bool m_bRiding;
    // The track parameter (evaluation time over the track's time scale).
    float m_fTrackTime;
    Ref<LevelTrack> m_hTrack;
    Ref<ZeruzEngine::Transform> m_hTransform;
    bool m_bPlacePending;

    // The runner's rider camera, on a track of its own: a component's
    // reset forgets only the track it rides itself.
    Ref<ZeruzEngine::GameObject> m_hAnchor;
    Ref<LevelTrack> m_hRiderTrack;
    // The track parameter reached, and the one the next step moves to at
    // once when the runner has given one since the last step.
    float m_fDistance;
    float m_fTargetDistance;
    bool m_bHasTarget;
    // Placed on the track by a step or an immediate distance.
    bool m_bPlaced;
    ZeruzEngine::Vector3 m_vPosition;
    ZeruzEngine::Vector3 m_vForward;
    ZeruzEngine::Vector3 m_vUp;
    ZeruzEngine::Vector3 m_vRight;

    // Places the object from a pose (normally its own world position,
    // forward and up) on the session's default track; keepOffsets holds
    // the offsets it has, otherwise they are taken from where the ray hit.
    void Place(bool keepOffsets, ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 forward, ZeruzEngine::Vector3 up);
    // Component hooks: enabling arms a placement, disabling forgets the
    // ride, starting places a place-on-start object, each frame moves on.
    void ArmPlacement() { m_bPlacePending = m_bPlaceOnStart; }
    void ResetState();
    void Begin();
    void Advance();
    bool IsRiding() { return m_bRiding; }
    float GetTrackTime() { return m_fTrackTime; }

    // The distance along the track of a surface hit: the nearest straight
    // entry's start plus the hit point's projection on it, clamped to the
    // entry's length; -1 for a track without entries.
    static float GetDistanceAtHit(LevelTrack* track, const TrackHit& hit);
    // The main session's track; null without a session or a level.
    static Ref<LevelTrack> GetDefaultTrack();

    // The runner's rider: a component on the anchor (on an object of its
    // own without one), bound to the anchor and the track.
    static Ref<TrackRider> Make(Ref<ZeruzEngine::GameObject> anchor, Ref<LevelTrack> track);
    void Bind(Ref<ZeruzEngine::GameObject> anchor, Ref<LevelTrack> track);
    // Back to the start of the track, unplaced, at rest.
    void Reset();
    void SetSpeed(float speed) { m_fSpeed = speed; }
    // Immediate: there at once; otherwise where the next step puts it.
    void SetDistance(bool immediate, float distance);
    // Moves on by the speed (or to the given distance) and places the
    // anchor in the pose there; a track without data leaves it where it is.
    void Tick(float dt, float levelTime);
    float GetDistance() { return m_fDistance; }
    bool IsPlaced() { return m_bPlaced; }
    ZeruzEngine::Vector3 GetForward() { return m_vForward; }
    // The track point moved by the rider's offsets.
    ZeruzEngine::Vector3 GetPosition();
    ZeruzEngine::Vector3 GetDown() { return -m_vUp; }
    ZeruzEngine::Vector3 GetRight() { return m_vRight; }
    ZERUZ_CLASS(TrackRider, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TrackRider");

private:
    void Place();
    void PlaceOnTrack(bool keepOffsets, ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 up, ZeruzEngine::Vector3 forward);
    // The object at the track point of m_fTrackTime, facing along it, moved
    // by the offsets along its own new up and right.
    void PoseAtTrackTime();
};
}  // namespace Game

// The point a rider level's camera follows: it rides a track at a set
// speed (track parameter per second), or sits at the distance the runner
// gives it, and carries its anchor object along in that pose.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
struct LevelTrack;

struct TrackRider : System::Object
{
    Ref<ZeruzEngine::GameObject> m_hAnchor;
    Ref<LevelTrack> m_hTrack;
    float m_fSpeed;
    // The track parameter reached, and the one the next step moves to at
    // once when the runner has given one since the last step.
    float m_fDistance;
    float m_fTargetDistance;
    bool m_bHasTarget;
    // Placed on the track by a step or an immediate distance.
    bool m_bPlaced;
    // Held beside the track point along its right and up axes.
    float m_fLateralOffset;
    float m_fVerticalOffset;
    ZeruzEngine::Vector3 m_vPosition;
    ZeruzEngine::Vector3 m_vForward;
    ZeruzEngine::Vector3 m_vUp;
    ZeruzEngine::Vector3 m_vRight;

    void Ctor(Ref<ZeruzEngine::GameObject> anchor, Ref<LevelTrack> track);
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
    ZERUZ_CLASS(TrackRider, System::Object, "Game.dll", "Game", "TrackRider");

private:
    void Place();
};
}  // namespace Game

// A pose riding a level track: position, smoothed up and forward turning
// toward the track's, their rotation, a side plane and a node that shows
// it.  For a while it can be held instead: on a target transform, a saved
// pose or its own pose, optionally drifting forward.
#pragma once
#include "game/levelobjects/LevelObject.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/TrackPose.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace Game
{
struct TrackAnchor : System::Object
{
    // The smoothing rate toward the track's vectors, per second.
    static constexpr float kTurnRate = 24.0f;

    float driftSpeed;
    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 targetUp;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 targetForward;
    ZeruzEngine::Vector3 forward;
    ZeruzEngine::Plane sidePlane;
    ZeruzEngine::Quaternion rotation;
    bool onDetour;
    float attachTimer;
    bool drift;
    bool ticksTarget;
    Ref<LevelObject> targetComponent;
    Ref<ZeruzEngine::Transform> target;
    ZeruzEngine::Vector3 snapPosition;
    ZeruzEngine::Vector3 snapUp;
    ZeruzEngine::Vector3 snapForward;
    ZeruzEngine::Vector3 driftOffset;
    Ref<LevelTrack> track;
    Ref<SceneNode> node;

    void Ctor();
    // A node of its own under the parent's transform, riding the track.
    void Ctor(Ref<ZeruzEngine::GameObject> parent, Ref<LevelTrack> t);
    void Detach();
    void SetDriftSpeed(float speed) { driftSpeed = speed; }
    void Attach(bool withDrift, Ref<ZeruzEngine::Transform> to, Ref<TrackPose> saved, float duration);
    // The held pose and drift while attached; null while riding.
    Ref<TrackPose> SaveAttachment();
    void Evaluate(bool snap, float u);
    void Step(float dt, float levelTime);

    Ref<SceneNode> GetNode() { return node; }
    ZeruzEngine::Vector3 GetNodePosition() { return node->m_hTransform->get_position(); }
    ZeruzEngine::Vector3 GetPosition() { return IsAttached() && drift ? position + driftOffset : position; }
    ZeruzEngine::Vector3 GetForward() { return forward; }
    ZeruzEngine::Vector3 GetDown() { return -up; }
    ZeruzEngine::Quaternion GetRotation() { return rotation; }
    bool IsAttached() { return attachTimer >= 0.0f; }
    float GetAttachTimeLeft() { return attachTimer > 0.0f ? attachTimer : 0.0f; }

    ZERUZ_CLASS(TrackAnchor, System::Object, "Game.dll", "Game", "TrackAnchor");

private:
    void ShowPose(ZeruzEngine::Vector3 at);
};
}  // namespace Game

// A pose on a track handed to an attachment: a point with its up and
// forward, and a second point (the drift offset) used when the attachment
// asks for it.
#pragma once
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct TrackPose : System::Object
{
    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 forward;
    ZeruzEngine::Vector3 offset;

    void Ctor()
    {
        up = ZeruzEngine::Vector3(0.0f, 1.0f, 0.0f);
        forward = ZeruzEngine::Vector3(0.0f, 0.0f, 1.0f);
    }
    ZERUZ_CLASS(TrackPose, System::Object, "Game.dll", "Game", "TrackPose")
    {
        b.Field("position", &TrackPose::position)
            .Field("up", &TrackPose::up)
            .Field("forward", &TrackPose::forward)
            .Field("offset", &TrackPose::offset);
    }
};

// The character's name for the same record.
using HeldPose = TrackPose;
}  // namespace Game

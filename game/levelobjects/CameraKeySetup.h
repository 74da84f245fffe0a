// The camera part of a camera key on the level timeline: a fixed pose of
// its own, or the player it follows, with the easing, style, option and
// anchor the camera path blends between keys.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
struct CameraKeySetup : System::Object
{
    // Modes: a fixed pose, the main player, another player.
    static constexpr int32_t kFixed = 0;
    static constexpr int32_t kMainPlayer = 1;
    static constexpr int32_t kOtherPlayer = 2;
    // The ease kind that reads the segment's progress through the curve.
    static constexpr int32_t kCurveEase = 9;
    // The anchor kind bound to a player when the level starts.
    static constexpr int32_t kPlayerAnchor = 2;

    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 forward;
    ZeruzEngine::Vector3 up;
    int32_t mode;
    int32_t easeKind;
    Ref<ZeruzEngine::AnimationCurve> easeCurve;
    int32_t styleId;
    int32_t playerSlot;
    uint8_t option;
    int32_t anchorKind;
    int32_t anchorPlayer;
    Ref<ZeruzEngine::GameObject> anchor;
    Ref<System::String> anchorPointName;

    void Ctor();
    void CopyFrom(Ref<CameraKeySetup> other);
    using System::Object::Equals;
    bool Equals(Ref<CameraKeySetup> other);
    ZERUZ_CLASS(CameraKeySetup, System::Object, "Game.dll", "Game", "CameraKeySetup");
};
}  // namespace Game

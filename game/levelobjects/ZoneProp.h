// The animation entries of the zone prop (the speed pad, TrackHitObjects.h),
// listed per part and read by index, and the record of a hit.
#pragma once
#include <cstdint>
#include <limits>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{

struct ZonePropAnim : System::Object
{
    int32_t m_iReserved;
    float duration;
    Ref<ZeruzEngine::AnimationCurve> Scale;
    Ref<ZeruzEngine::AnimationCurve> ScaleX;
    Ref<ZeruzEngine::AnimationCurve> ScaleY;
    Ref<ZeruzEngine::AnimationCurve> ScaleZ;
    Ref<ZeruzEngine::AnimationCurve> EulerX;
    Ref<ZeruzEngine::AnimationCurve> EulerY;
    Ref<ZeruzEngine::AnimationCurve> EulerZ;
    Ref<ZeruzEngine::AnimationCurve> Height;
    Ref<ZeruzEngine::AnimationCurve> Depth;
    int32_t frameCount;
    Ref<List<Ref<ZeruzEngine::Mesh>>> frames;
    ZERUZ_CLASS(ZonePropAnim, System::Object, "Game.dll", "Game", "ZonePropAnim");
};

// The record the runner queues for a hit.
struct ZonePropHit : System::Object
{
    bool m_bUsed;
    bool handled;
    float time;
    ZeruzEngine::Vector2 hitVector;
    float hitValue;
    int32_t type;
    void Ctor() { time = std::numeric_limits<float>::max(); }
    ZERUZ_CLASS(ZonePropHit, System::Object, "Game.dll", "Game", "ZonePropHit");
};

}  // namespace Game

// A level object with one trigger zone and two animated parts: it shows up
// at its start time with an appear animation, moves with the beat until the
// player reaches its zone, then plays its hit animation.  The animations
// are lists of entries per part, read by index.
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
struct LevelRunner;
struct SceneNode;
struct TriggerZone;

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

struct ZoneProp : System::Object
{
    static constexpr int32_t kParts = 2;
    static constexpr int32_t kAppear = 0;
    static constexpr int32_t kIdle = 2;
    static constexpr int32_t kHit = 3;
    using Anims = Ref<List<Ref<ZonePropAnim>>>;

    float startTime;
    ZeruzEngine::Vector2 hitVector;
    float hitValue;
    bool reactsPlayer;
    int32_t reactionValue;
    bool visible;
    bool hit;
    float hitTime;
    int32_t type;
    bool usesStates;
    int32_t modelStateHash;
    int32_t rigStateHash;
    Ref<LevelRunner> runner;
    Ref<TriggerZone> zone;
    Ref<SceneNode> root;
    Ref<rt::Array<Ref<SceneNode>>> parts;
    // The entry lists of the two parts, from the zone-prop tunables.
    Ref<rt::Array<Anims>> anims;

    void Ctor();
    void Reset();
    void ShowFrame(int32_t part, ZonePropAnim* entry, float t);
    // The part posed by the entry's curves at t (not clamped), then its
    // sprite frame.
    void ShowEntry(int32_t part, ZonePropAnim* entry, float t);
    void Update(float dt, float levelTime);
    ZonePropAnim* Entry(int32_t part, int32_t index) { return anims->data()[part]->get_Item(index).Get(); }
    ZERUZ_CLASS(ZoneProp, System::Object, "Game.dll", "Game", "ZoneProp");
};
}  // namespace Game

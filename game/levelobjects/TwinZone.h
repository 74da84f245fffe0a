// The runner's twin-zone records: the switch object with a trigger zone on
// each side (animated from its tunables record), the hit queued when one
// of its zones fires and the dual-trigger holder; the track areas that
// slow and push the player; the animated-toggle record; and the other
// names the runner's records go by.
#pragma once
#include <cstdint>
#include <limits>

#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace ZeruzEngine
{
struct Animator;
}

namespace Game
{
struct SceneNode;
struct TriggerZone;

// One animation entry of a twin-zone object over a normalized time: its
// length, six pose curves and the mesh frames it steps through.
struct TwinZoneAnim : System::Object
{
    float m_fDuration;
    Ref<ZeruzEngine::AnimationCurve> Scale;
    Ref<ZeruzEngine::AnimationCurve> EulerX;
    Ref<ZeruzEngine::AnimationCurve> EulerY;
    Ref<ZeruzEngine::AnimationCurve> EulerZ;
    Ref<ZeruzEngine::AnimationCurve> Height;
    Ref<ZeruzEngine::AnimationCurve> Depth;
    int32_t m_iFrameCount;
    Ref<List<Ref<ZeruzEngine::Mesh>>> m_hFrames;
    ZERUZ_CLASS(TwinZoneAnim, System::Object, "Game.dll", "Game", "TwinZoneAnim");
};

// The entries by index: 0 appear, 2 idle, 3 hit.
struct TwinZoneAnimTunables : System::Object
{
    static constexpr int32_t kAppear = 0;
    static constexpr int32_t kIdle = 2;
    static constexpr int32_t kHit = 3;
    Ref<List<Ref<TwinZoneAnim>>> m_hAnims;
    void Ctor() { m_hAnims = rt::New<List<Ref<TwinZoneAnim>>>(); }
    ZERUZ_CLASS(TwinZoneAnimTunables, System::Object, "Game.dll", "Game", "TwinZoneAnimTunables");
};

// A switch object: a scene object with a trigger zone on each side.
struct TwinZoneProp : System::Object
{
    float m_fStartTime;
    bool m_bHit;
    float m_fHitTime;
    float m_fPosition;
    bool m_bNearMarker;
    bool m_bSideA;
    float m_fSideA;
    bool m_bSideB;
    float m_fSideB;
    int32_t m_iType;
    bool m_bPlayerReaction;
    int32_t m_iModelStateHash;
    int32_t m_iRigStateHash;
    Ref<LevelRunner> m_hRunner;
    Ref<SceneNode> m_hPlaceholder;
    Ref<rt::Array<Ref<TriggerZone>>> m_aZones;
    // Side s animates entries 2s and 2s + 1.
    Ref<rt::Array<Ref<SceneNode>>> m_aNodes;
    Ref<rt::Array<Ref<SceneNode>>> m_aSideNodes;
    // The animation record the builder hands over.
    Ref<TwinZoneAnimTunables> m_hAnims;
    // The frame mesh each of the four nodes shows.
    Ref<rt::Array<Ref<ZeruzEngine::Mesh>>> m_aShownMeshes;

    void Ctor();
    void Reset();
    void ShowFrame(int32_t nodeIndex, Ref<TwinZoneAnim> anim, float t);
    void Update(float delta, float levelTime);
    // The zones' handler: the runner's switch hit decides the rest.
    void OnZoneTriggered();
    // True when the first side's zone fired (the switch's side value).
    bool FirstSideFired();
    ZERUZ_CLASS(TwinZoneProp, System::Object, "Game.dll", "Game", "TwinZoneProp");

private:
    void ShowEntry(int32_t nodeIndex, Ref<TwinZoneAnim> anim, float t, float mirror);
};

// Queued by the runner when one of a twin-zone object's zones fires.
struct TwinZoneHit : System::Object
{
    float m_fValue;
    // 1 for the first zone, -1 for the second.
    float m_fDirection;
    int32_t m_iType;
    bool m_bFirstZone;
    bool m_bNearMarker;
    void Ctor() { m_fDirection = 1.0f; }
    ZERUZ_CLASS(TwinZoneHit, System::Object, "Game.dll", "Game", "TwinZoneHit");
};

// A rectangle in the player's track coordinates that slows and pushes it.
struct TrackArea : System::Object
{
    float m_fMinX;
    float m_fMaxX;
    float m_fMinY;
    float m_fMaxY;
    ZeruzEngine::Vector2 m_vPush;
    float m_fFactor;
    Ref<System::String> m_sName;
    bool m_bInside;
    float m_fBlend;
    int32_t m_iNameHash;
    void Ctor();
    void Prepare();
    // Bounds included.
    bool Contains(float x, float y) { return x >= m_fMinX && x <= m_fMaxX && y >= m_fMinY && y <= m_fMaxY; }
    void AddPush(float* x, float* y)
    {
        *x += m_vPush.x;
        *y += m_vPush.y;
    }
    ZERUZ_CLASS(TrackArea, System::Object, "Game.dll", "Game", "TrackArea");
};

// The animated-toggle event's record (event kind 18): the object the event
// places on the track.
struct AnimatedToggle : System::Object
{
    int32_t m_iCount;
    int32_t m_iStateA;
    int32_t m_iStateB;
    bool m_bFlag;
    ZeruzEngine::Vector3 m_vOffset;
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<SceneNode> m_hNode;
    Ref<SceneNode> m_hChildNode;
    ZeruzEngine::Vector3 m_vSecondOffset;
    Ref<Dictionary<int32_t, float>> m_hTimes;
    void Ctor();
    ZERUZ_CLASS(AnimatedToggle, System::Object, "Game.dll", "Game", "AnimatedToggle");
};

// The other names of the same records.
using SwitchObject = TwinZoneProp;
using SwitchHit = TwinZoneHit;
using TrackObjectRecord = AnimatedToggle;
using FrameToggle = SectionMark;
using EventKind14Record = CheckpointMarker;
}  // namespace Game

// The track objects whose gates report hits to the runner besides the
// switches: the speed pad (one model, one gate) and the boost object (a
// gate per side with the placement the player takes on that side), and
// the camera effect record a counted switch hit starts.
#pragma once
#include <cstdint>

#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct SceneNode;
struct TriggerZone;

// A speed pad: its time, the placement push it gives (two components and
// a third value), the speed curve set it starts, an optional impulse and
// optional player animation states (-1 = none).
struct PadObject : System::Object
{
    float m_fTime;
    bool m_bHit;
    ZeruzEngine::Vector2 m_vValue;
    float m_fValueC;
    int32_t m_iCurveSet;
    bool m_bImpulse;
    float m_fImpulseValue;
    bool m_bPlayerReaction;
    int32_t m_iModelStateHash;
    int32_t m_iRigStateHash;
    Ref<LevelRunner> m_hRunner;
    Ref<SceneNode> m_hModel;
    Ref<rt::Array<Ref<SceneNode>>> m_aParts;
    Ref<TriggerZone> m_hZone;

    void Ctor();
    void Reset() { m_bHit = false; }
    // The gate's handler: the runner decides whether the hit counts.
    void OnZoneTriggered();
    ZERUZ_CLASS(PadObject, System::Object, "Game.dll", "Game", "PadObject");
};

// A boost object (the runner's dual-trigger object, the twin-zone
// holder): the authored object's node, one gate and one model per side;
// the side whose gate fired gives the player that side's lateral and
// secondary placement.
struct BoostObject : System::Object
{
    Ref<rt::Array<Ref<TriggerZone>>> m_aZones;
    Ref<rt::Array<float>> m_aLateral;
    Ref<rt::Array<float>> m_aSecondary;
    Ref<LevelRunner> m_hRunner;
    Ref<SceneNode> m_hNode;
    Ref<rt::Array<Ref<SceneNode>>> m_aSideNodes;
    void Ctor();
    // 1 when the second side's gate fired, else 0.
    int32_t FiredSide();
    void OnZoneTriggered();
    ZERUZ_CLASS(BoostObject, System::Object, "Game.dll", "Game", "BoostObject");
};
using TwinZoneHolder = BoostObject;
using DualTriggerObject = BoostObject;

// The camera effect of a counted switch hit, played by the camera drive
// from the switch effects' curve set of its kind until its duration.
struct SwitchEffect : System::Object
{
    float duration;
    float elapsed;
    float scale;
    int32_t curveSet;
    bool side;
    bool flag;
    ZERUZ_CLASS(SwitchEffect, System::Object, "Game.dll", "Game", "SwitchEffect");
};
}  // namespace Game

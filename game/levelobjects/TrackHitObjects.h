// The track objects whose gates report hits to the runner besides the
// switches: the speed pad (one model, one gate) and the boost object (a
// gate per side with the placement the player takes on that side), and
// the camera effect record a counted switch hit starts.
#pragma once
#include <cstdint>

#include "game/flow/LevelRunner.h"
#include "game/levelobjects/ZoneProp.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct SceneNode;
struct TriggerZone;

// A speed pad (the level's zone prop): its time, the placement push it
// gives (two components and a third value), the speed curve set it starts,
// an optional impulse and optional player animation states (-1 = none).
// With the entry lists of its two parts it shows up at its time with an
// appear animation, moves with the beat until its gate fires, then plays
// its hit animation; without them it only reports hits.
struct PadObject : System::Object
{
    static constexpr int32_t kParts = 2;
    static constexpr int32_t kAppear = 0;
    static constexpr int32_t kIdle = 2;
    static constexpr int32_t kHit = 3;
    using Anims = Ref<List<Ref<ZonePropAnim>>>;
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
    bool m_bVisible;
    float m_fHitTime;
    // The two parts' entry lists (appear, -, idle on the beat, hit); null
    // without an animation record.
    Ref<rt::Array<Anims>> m_aAnims;

    void Ctor();
    // A seek: the hit state is cleared; an animated pad is hidden with its
    // parts' meshes removed until its time comes again.
    void Reset();
    // The gate's handler: the runner decides whether the hit counts.
    void OnZoneTriggered();
    void Update(float dt, float levelTime);
    void ShowFrame(int32_t part, ZonePropAnim* entry, float t);
    // The part posed by the entry's curves at t (not clamped), then its
    // sprite frame.
    void ShowEntry(int32_t part, ZonePropAnim* entry, float t);
    ZonePropAnim* Entry(int32_t part, int32_t index) { return m_aAnims->data()[part]->get_Item(index).Get(); }
    ZERUZ_CLASS(PadObject, System::Object, "Game.dll", "Game", "PadObject");
};
using ZoneProp = PadObject;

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

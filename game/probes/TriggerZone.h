// Box zones along the level that fire when the controlled player's
// position enters them, the class-wide lists the level runner ticks, and
// the record of the player and the zones near it that the near-miss check
// reads.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
using rt::Ref;
struct Character;

// A zone of kind 1 fires once until it is re-armed.
struct TriggerZoneKindA : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(TriggerZoneKindA, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TriggerZoneKindA") {}
};

// A zone of kind 2 may report every entry.
struct TriggerZoneKindB : ZeruzEngine::MonoBehaviour
{
    bool m_bEveryEntry;
    ZERUZ_CLASS(TriggerZoneKindB, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TriggerZoneKindB")
    {
        b.Field("m_bEveryEntry", &TriggerZoneKindB::m_bEveryEntry);
    }
};

struct TriggerZone : ZeruzEngine::MonoBehaviour
{
    using Handler = ZeruzEngine::Events::ZeruzAction<>;
    using ZoneList = Ref<List<Ref<TriggerZone>>>;

    Ref<ZeruzEngine::BoxCollider> m_hCollider;
    int32_t m_iId;
    int32_t m_iPriority;
    // The second list holds zones the runner ticks only when no restart is
    // pending.
    bool m_bSecondList;
    bool m_bPassed;
    bool m_bFired;
    bool m_bTriggered;
    bool m_bInside;
    bool m_bEveryEntry;
    Handler* Triggered;

    // The frame's values: the level time and frame, the suspend flag and
    // player 0 with its position.
    static inline float s_fLevelTime = 0.0f;
    static inline int32_t s_iFrame = 0;
    static inline bool s_bSuspended = false;
    static inline bool s_bHasPlayer = false;
    static inline ZeruzEngine::Vector3 s_vPlayerPosition;
    static ZoneList FirstList();
    static ZoneList SecondList();

    void Awake();
    void OnEnable();
    void OnDisable();
    void add_Triggered(Ref<Handler> h) { ZeruzEngine::Delegates::ExchangeField(Triggered, h.Get(), true); }
    void remove_Triggered(Ref<Handler> h) { ZeruzEngine::Delegates::ExchangeField(Triggered, h.Get(), false); }

    // Caches the frame, the main session's player 0 and its position.
    static void BeginFrame(float levelTime);
    static void BeginFrameAt(float levelTime) { BeginFrame(levelTime); }
    static void EndFrame();
    // Sets the triggered flag when player 0's position entered the box
    // (once until re-armed, or on every entry for a kind-2 zone that asks).
    virtual void Tick(float dt, float levelTime);
    bool TakeTriggered()
    {
        const bool t = m_bTriggered;
        m_bTriggered = false;
        return t;
    }
    int32_t GetPriority() { return m_iPriority; }
    virtual void Fire();
    void Rearm() { m_bFired = false; }
    virtual void ResetZone();
    bool Contains(ZeruzEngine::Vector3 point);
    // The runner's frame: ticks the first list, fires the zone of highest
    // priority that triggered (above 0, the earlier on ties), then ticks
    // the second list unless asked not to; gives the fired zone.
    static Ref<TriggerZone> RunFrame(float dt, float levelTime, bool tickSecond);

    ZERUZ_CLASS(TriggerZone, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TriggerZone")
    {
        b.Field("m_hCollider", &TriggerZone::m_hCollider)
            .Field("m_iId", &TriggerZone::m_iId)
            .Field("m_iPriority", &TriggerZone::m_iPriority)
            .Field("m_bSecondList", &TriggerZone::m_bSecondList)
            .Field("m_bPassed", &TriggerZone::m_bPassed, rt::kFieldNotSerialized)
            .Field("m_bFired", &TriggerZone::m_bFired, rt::kFieldNotSerialized)
            .Field("m_bTriggered", &TriggerZone::m_bTriggered, rt::kFieldNotSerialized)
            .Field("m_bInside", &TriggerZone::m_bInside, rt::kFieldNotSerialized)
            .Field("m_bEveryEntry", &TriggerZone::m_bEveryEntry, rt::kFieldNotSerialized)
            .Field("Triggered", &TriggerZone::Triggered, rt::kFieldNotSerialized)
            .Method<&TriggerZone::Awake>("Awake")
            .Method<&TriggerZone::OnEnable>("OnEnable")
            .Method<&TriggerZone::OnDisable>("OnDisable");
    }
};

// The controlled player, its probe position and the zones near it,
// refreshed by the level runner each frame.
struct PlayerProximity : System::Object
{
    static inline Ref<Character> s_hPlayer;
    static inline ZeruzEngine::Vector3 s_vPosition;
    static Ref<List<Ref<TriggerZone>>> Zones();
    // The zones of both lists whose box lies within the radius of the
    // position.
    static void Refresh(Ref<Character> player, ZeruzEngine::Vector3 position, float radius);
    static void Clear();
    ZERUZ_CLASS(PlayerProximity, System::Object, "Game.dll", "Game", "PlayerProximity") {}
};
}  // namespace Game

// A box the player's thrown objects can hit: in a window of level frames,
// while the input's ring runs, each frame tests the player's objects in
// flight against the zone's box.  A hit fires the zone, raises its hit
// event with the hit's value and tells the level's main actor, which
// receives the zone's transform and the value (damage, for a target).
#pragma once
#include <cstdint>

#include "game/probes/TriggerZone.h"

namespace Game
{
// Told the value of a hit.
struct ThrowTargetZoneHandler : System::MulticastDelegate
{
    void Invoke(int32_t value);
    template<auto F>
    static ThrowTargetZoneHandler* Bind(Ref<System::Object> target = nullptr);
    ZERUZ_CLASS(ThrowTargetZoneHandler, System::MulticastDelegate, "Game.dll", "Game", "ThrowTargetZoneHandler") {}
};

struct ThrowTargetZone : TriggerZone
{
    // The player's acceptance kind of level-actor volumes.
    static constexpr int32_t kZoneKind = 3;
    // The pick-up sphere reaches this far beyond the box's diagonal.
    static constexpr float kSphereMargin = 128.0f;
    // 8 minutes of level frames.
    static constexpr int32_t kDefaultEndFrame = 28800;

    // Aligned past the base's tail padding, where the managed layout
    // places a subclass's first field.
    alignas(8) int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    bool m_bRepeatable;
    bool m_bHideOnHit;
    bool m_bRearm;
    // The points of the target carrying the zone (a target's full health).
    int32_t m_iPoints;
    // The last hit's value; 0 from the start of every update.
    int32_t m_iHitValue;
    ThrowTargetZoneHandler* m_hHit;

    void Ctor();
    // A handler of another delegate type raises an invalid-cast error and
    // leaves the event as it was.
    void AddHitHandler(Ref<System::Delegate> handler);
    void RemoveHitHandler(Ref<System::Delegate> handler);
    // Armed in [start, end] of the zone context's level frame, both ends in.
    bool IsInWindow();

    void Init() override;
    void Reset() override;
    void Fire() override;
    void Tick(float dt, float levelTime) override;
    ZERUZ_CLASS(ThrowTargetZone, TriggerZone, "Game.dll", "Game", "ThrowTargetZone");
};

template<auto F>
ThrowTargetZoneHandler* ThrowTargetZoneHandler::Bind(Ref<System::Object> target)
{
    return static_cast<ThrowTargetZoneHandler*>(ZeruzEngine::Delegates::Create(rt::ClassOf<ThrowTargetZoneHandler>(), {rt::TypeOf<int32_t>()},
                                                                                target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
}
}  // namespace Game

// A trigger zone that hurts what it belongs to: when the player reaches it
// the zone raises Hit with its damage amount and tells the session.
#pragma once
#include <cstdint>

#include "game/probes/TriggerZone.h"

namespace Game
{
struct DamageZone : TriggerZone
{
    using HitHandler = ZeruzEngine::Events::ZeruzAction<int32_t>;
    // The session's event code for a damage report.
    static constexpr int32_t kReportCode = 12;
    alignas(8) int32_t m_iDamage;
    HitHandler* Hit;

    // The zone test fired: the base's acceptance, then the hit.
    void Fire() override;
    void add_Hit(Ref<HitHandler> h) { ZeruzEngine::Delegates::ExchangeField(Hit, h.Get(), true); }
    void remove_Hit(Ref<HitHandler> h) { ZeruzEngine::Delegates::ExchangeField(Hit, h.Get(), false); }
    ZERUZ_CLASS(DamageZone, TriggerZone, "Game.dll", "Game", "DamageZone")
    {
        b.Field("m_iDamage", &DamageZone::m_iDamage).Field("Hit", &DamageZone::Hit, rt::kFieldNotSerialized);
    }
};
}  // namespace Game

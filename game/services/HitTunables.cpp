/*
 * Picks a switch's hit duration by kind and registers the tuning records with the runtime.
 */
#include "game/services/HitTunables.h"

namespace Game::HitEffects
{
// The record is read only for kinds 0 to 3, so it must not be null for those.
float SwitchDuration(HitTunables* t, int32_t kind)
{
    switch (kind)
    {
    case 0: return t->m_fSwitchDuration0;
    case 1: return t->m_fSwitchDuration1;
    case 2: return t->m_fSwitchDuration2;
    case 3: return t->m_fSwitchDuration3;
    default: return 0.0f;
    }
}
}  // namespace Game::HitEffects

ZERUZ_REGISTER(Game::EffectCurveSet)
ZERUZ_REGISTER(Game::SwitchEffectTunables)
ZERUZ_REGISTER(Game::SpeedEffectTunables)
ZERUZ_REGISTER(Game::HitTunables)
ZERUZ_REGISTER(Game::TargetingTunables)

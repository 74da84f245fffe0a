#include "game/actors/DamageZone.h"

#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
void DamageZone::Fire()
{
    // A refused fire (no player, or one that ignores this zone's kind)
    // leaves the zone armed and hurts nothing; a fired zone stays quiet
    // until it is armed again.
    const bool quiet = m_bFired;
    TriggerZone::Fire();
    if (quiet || !m_bFired)
        return;
    if (Hit != nullptr)
        Hit->Invoke(m_iDamage);
    if (Ref<GameSessionState> session = Services::GetSession(false); session != nullptr)
        session->ReportEventAt(kReportCode, m_iDamage, get_transform()->get_position());
}
}  // namespace Game

ZERUZ_REGISTER(Game::DamageZone)

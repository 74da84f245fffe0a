/*
 * Keeps the runner handed to Init with its session choice, and looks the session up afresh on each
 * GetSession call.
 */
#include "game/levelobjects/LevelObject.h"

#include "game/services/Services.h"

namespace Game
{
void LevelObject::Init(Ref<LevelRunner> runner)
{
    m_hRunner = runner;
    m_bAltSession = runner->UsesAlternateSession();
}

Ref<GameSessionState> LevelObject::GetSession()
{
    return Services::GetSession(m_bAltSession);
}
}  // namespace Game

ZERUZ_REGISTER(Game::LevelObject)

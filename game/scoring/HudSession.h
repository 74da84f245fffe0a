// What the HUD widgets ask of the main session, with the neutral answers
// of a world that has none.
#pragma once

#include "game/flow/GameSessionState.h"
#include "game/services/Services.h"

namespace Game
{
inline bool HudSessionPaused() { return Services::HasSession() && Services::GetSession(false)->IsPaused(); }
}  // namespace Game

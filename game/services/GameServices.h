// Services of the locator whose own issues fill them in later: each is
// made by its parameterless constructor (the save data by its one-flag
// form) and holds only what the locator's construction gives it.
#pragma once
#include <cstdint>

#include "game/flow/AnimatorStateActions.h"
#include "game/flow/SoundChannelManager.h"
#include "game/services/DataRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/Localization.h"
#include "game/services/Pools.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"

namespace Game
{
}  // namespace Game

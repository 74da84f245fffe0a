#include "game/services/GameServices.h"

ZERUZ_REGISTER(Game::GameTunables)
ZERUZ_REGISTER(Game::AnimatorStateTracker)
ZERUZ_REGISTER(Game::SoundChannelManager)

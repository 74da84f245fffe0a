/*
 * Registers the animator state tracker class with the runtime.
 */
#include "game/services/GameServices.h"

ZERUZ_REGISTER(Game::AnimatorStateTracker)

/*
 * Registers the 2D level's controller class with the scripting runtime.
 */
#include "game/actors/Level2DController.h"

#include "game/levelobjects/LevelEvent.h"

ZERUZ_REGISTER(Game::Level2DController)

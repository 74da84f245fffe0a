#include "game/scene/GameCamera.h"

ZERUZ_REGISTER(Game::GameCamera)

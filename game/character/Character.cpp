#include "game/character/Character.h"

ZERUZ_REGISTER(Game::Character)
ZERUZ_REGISTER(Game::Player)
ZERUZ_REGISTER(Game::ExtraCharacter)

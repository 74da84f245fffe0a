/*
 * Registers the three types of the header with the scripting runtime.
 */
#include "game/services/InputRecords.h"

ZERUZ_REGISTER(Game::InertDevice)
ZERUZ_REGISTER(Game::TouchSlotRecord)
ZERUZ_REGISTER(Game::InputEventRecord)

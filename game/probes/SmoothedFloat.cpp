/*
 * Registers the smoothed float record with the runtime's type system.
 */
#include "game/probes/SmoothedFloat.h"

ZERUZ_REGISTER(Game::SmoothedFloat)

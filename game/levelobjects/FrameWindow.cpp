/*
 * Registers FrameWindow with the runtime; its logic is all inline.
 */
#include "game/levelobjects/FrameWindow.h"

ZERUZ_REGISTER(Game::FrameWindow)

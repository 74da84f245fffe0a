/*
 * Registers the actor base class and its four record classes.
 */
#include "game/actors/LevelActor.h"

ZERUZ_REGISTER(Game::CameraShot)
ZERUZ_REGISTER(Game::TrackedObject)
ZERUZ_REGISTER(Game::ObjectTrack)
ZERUZ_REGISTER(Game::PropInstanceRecord)
ZERUZ_REGISTER(Game::LevelActor)

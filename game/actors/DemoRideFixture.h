// What the ride fixtures' scripts share: the scene's rider nodes wrapped as
// a player, a runner that only holds the level time (the scripts step the
// level in its place), and one frame's step of the moving rider.
#pragma once
#include <cstdint>

#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelObject.h"

namespace Game
{
// How far the scripts move the rider's root along x each frame.
constexpr float kDemoRideStep = 0.5f;

// The rider over the named root, pivot and body objects; null without the root.
Ref<Player> DemoRideWrapRider(const char* root, const char* pivot, const char* body);
// A disabled runner on the host at the level time of the frame.
Ref<LevelRunner> DemoRideRunner(Ref<ZeruzEngine::GameObject> host, int32_t frame);
// The level time of the frame on the runner, and the rider's root moved on
// in place of its own update; gives the time.
float DemoRideStep(Ref<LevelRunner> runner, Ref<Character> rider, int32_t frame);
// The actor's passes of a frame in the runner's order.
void DemoRideTick(Ref<LevelObject> actor, float dt, float t);
}  // namespace Game

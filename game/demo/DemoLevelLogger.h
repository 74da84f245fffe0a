// The demo level's main actor: it logs each timed action the session
// judged, with its grade, the action and the frame it was judged in.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kDemoLevelLogPrefix[] = "[DemoLevel] ";

struct DemoLevelLogger : LevelActor
{
    void OnSessionEvent(int32_t grade, int32_t actionId, int32_t value) override;
    ZERUZ_CLASS(DemoLevelLogger, LevelActor, "Game.dll", "Game", "DemoLevelLogger") {}
};
}  // namespace Game

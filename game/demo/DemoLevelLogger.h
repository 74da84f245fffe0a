// The demo level's main actor: it logs each timed action the session
// judged, with its grade, the action and the frame it was judged in.  A
// fixture played directly may ask for its frame rate (0 keeps the
// player's).
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kDemoLevelLogPrefix[] = "[DemoLevel] ";

struct DemoLevelLogger : LevelActor
{
    int32_t m_iTargetFrameRate;
    void Awake();
    void OnSessionEvent(int32_t grade, int32_t actionId, int32_t value) override;
    ZERUZ_CLASS(DemoLevelLogger, LevelActor, "Game.dll", "Game", "DemoLevelLogger")
    {
        b.Field("m_iTargetFrameRate", &DemoLevelLogger::m_iTargetFrameRate).Method<&DemoLevelLogger::Awake>("Awake");
    }
};
}  // namespace Game

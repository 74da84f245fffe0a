#include "game/demo/DemoTimeline.h"

#include <cmath>
#include <cstdio>

#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
void DemoTimeline::Update()
{
    const int32_t second = static_cast<int32_t>(std::floor(levelTime));
    if (second <= m_LastSecond)
        return;
    m_LastSecond = second;
    // The game time beside it: the level clock should keep up with it.
    char line[96];
    std::snprintf(line, sizeof line, "%slevel second %d at time %.2f", kTimelineLogPrefix, static_cast<int>(second),
        static_cast<double>(ZeruzEngine::Time::get_time()));
    ZeruzEngine::Debug::Log(rt::NewString(line));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoTimeline)

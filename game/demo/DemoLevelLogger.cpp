#include "game/demo/DemoLevelLogger.h"

#include "game/demo/DemoLog.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
void DemoLevelLogger::Awake()
{
    if (m_iTargetFrameRate > 0)
        ZeruzEngine::Application::set_targetFrameRate(m_iTargetFrameRate);
}

void DemoLevelLogger::OnSessionEvent(int32_t grade, int32_t actionId, int32_t)
{
    DemoLogF(kDemoLevelLogPrefix, "hit grade %d action %d frame %d", static_cast<int>(grade), static_cast<int>(actionId),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoLevelLogger)

#include "game/demo/DemoLevelLogger.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
void DemoLevelLogger::Awake()
{
    if (m_iTargetFrameRate > 0)
        ZeruzEngine::Application::set_targetFrameRate(m_iTargetFrameRate);
}

void DemoLevelLogger::LateUpdate()
{
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(Ref<GameSessionState>(Services::GetSession(false)));
    if (flow == nullptr || flow->GetState() == m_iLoggedState)
        return;
    m_iLoggedState = flow->GetState();
    Ref<LevelRunner> runner = flow->IsLevelLoaded() ? flow->GetSectionRunner() : flow->m_hRunner;
    DemoLogF(kDemoLevelLogPrefix, "flow state %d frame %d music=%.9g level=%.9g", static_cast<int>(m_iLoggedState),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(flow->m_fMusicTime),
             DemoLogNumber(runner != nullptr ? runner->GetLevelTime(true) : -1.0f));
}

void DemoLevelLogger::OnSessionEvent(int32_t grade, int32_t actionId, int32_t)
{
    DemoLogF(kDemoLevelLogPrefix, "hit grade %d action %d frame %d", static_cast<int>(grade), static_cast<int>(actionId),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoLevelLogger)
